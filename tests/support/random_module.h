#pragma once
// Module-like bytes made from a seed, for holding two readers of the format to each
// other: records and subrecords with tags that are wanted, wanted in another case or
// unknown, short and long data, empty subrecords at a record's end, length fields with
// a non-zero fourth byte or lying about the bytes that follow, and files cut short.
// The same seed gives the same bytes on every platform.

#include <cstdint>
#include <random>
#include <string>

namespace qs::test {

struct RandomModuleShape {
  int maxRecords = 10;
  int maxSubrecords = 9;
  int maxData = 40;            // most data lengths stay below this
  int lyingPercent = 5;        // length fields that do not fit their bytes
  int fourthBytePercent = 10;  // length fields with a non-zero fourth byte
  int cutPercent = 25;         // files cut short at a random byte
};

class RandomModule {
 public:
  explicit RandomModule(uint32_t seed, RandomModuleShape shape = {})
      : engine_(seed), shape_(shape) {}

  std::string module();     // a whole file
  std::string record();     // one record, possibly lying about its length
  std::string subrecord();  // one subrecord, likewise

  // 0 .. count-1, the same on every platform (unlike the standard distributions).
  uint32_t below(uint32_t count) {
    return count == 0 ? 0 : static_cast<uint32_t>(engine_() % count);
  }
  bool percent(int chance) { return static_cast<int>(below(100)) < chance; }

 private:
  std::string tag(bool forRecord);
  std::string bookLikeBody();
  std::string data();
  uint32_t lengthFor(uint32_t trueLength, uint32_t spread);

  std::mt19937 engine_;
  RandomModuleShape shape_;
};

}  // namespace qs::test
