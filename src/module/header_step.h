#pragma once
// One step along a chain of headers: the records of a module (a 16-byte header, then its
// data) or the subrecords of a record (an 8-byte header, then its data). Every walk over a
// module's raw bytes takes its steps here, so that one check stands between a length field
// and the bytes it gives: `end - at >= count`. Written as a subtraction it holds for any
// count a file may give, where `at + count <= end` is one sum away from passing unnoticed.

#include <cstdint>
#include <string_view>

#include "module/record_access.h"
#include "module/record_layout.h"

namespace qs {

// Whether `count` (0 or more) bytes from `at` lie before `end`; none do from past `end`.
constexpr bool fitsBefore(int64_t at, int64_t count, int64_t end) {
  return end - at >= count;
}

template <int64_t HeaderSize>
struct HeaderStep {
  static constexpr int64_t kHeaderSize = HeaderSize;
  int64_t at = 0;
  int32_t length = 0;            // the length field; 0 when not read
  const char* header = nullptr;  // the tag and length field; null when they pass `end`

  bool read() const { return header != nullptr; }
  std::string_view tag() const { return {header, 4}; }
  // Whether `count` bytes from the header's start lie before `end`.
  bool reaches(int64_t count, int64_t end) const { return fitsBefore(at, count, end); }
  // Whether the header and its data lie before `end`.
  bool whole(int64_t end) const { return read() && reaches(kHeaderSize + length, end); }
  int64_t size() const { return kHeaderSize + length; }
  int64_t next() const { return at + size(); }
};

using RecordStep = HeaderStep<kRecordHeaderSize>;
using SubrecordStep = HeaderStep<kSubrecordHeaderSize>;

// The header at `at` of `bytes`, its tag and length read when they lie before `end` (at
// most the size of `bytes`).
template <typename Step>
Step stepAt(std::string_view bytes, int64_t at, int64_t end) {
  Step step;
  step.at = at;
  if (!fitsBefore(at, kTagAndLengthSize, end)) return step;
  step.header = bytes.data() + at;
  step.length = lengthField(std::string_view(step.header + 4, 4));
  return step;
}
inline RecordStep recordAt(std::string_view bytes, int64_t at) {
  return stepAt<RecordStep>(bytes, at, static_cast<int64_t>(bytes.size()));
}
inline SubrecordStep subrecordAt(std::string_view bytes, int64_t at, int64_t end) {
  return stepAt<SubrecordStep>(bytes, at, end);
}

}  // namespace qs
