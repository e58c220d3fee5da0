/*
 * Reads tags, lengths and byte runs at the stream's position, and finds a subrecord by stepping
 * from header to header. The GetSpecific functions share one search and each returns a different
 * field of its result. All of these reads move the position, so callers must seek again before
 * relying on it.
 */
#include "module/record_access.h"
#include "module/record_layout.h"

namespace qs {

namespace {

struct Found {
  bool found = false;
  int64_t offset = 0;
  int32_t length = 0;
  std::string_view data;
  int32_t hexByte = 0;
};

enum class Examine { Data, NinthByte };

Found search(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag,
             Examine examine) {
  int64_t p = start;
  // The bound limits only where a subrecord starts; its data may run past it.
  while (p < stream.size() && p < bound) {
    stream.seek(p);
    const std::string_view word = GetWord(stream);
    const int32_t n = GetValue(stream);
    Found candidate;
    const bool tagMatches = sameText(word, tag);
    if (examine == Examine::Data) {
      candidate.data = GetRaw(stream, p + kSubrecordHeaderSize, n);
    } else if (tagMatches) {
      candidate.hexByte = GetHex(stream, p + kNinthDataByte, 1);
    }
    if (tagMatches) {
      candidate.found = true;
      candidate.offset = p;
      candidate.length = n;
      return candidate;
    }
    // A length is never negative, so each step passes at least the header and the loop ends:
    // length 5 at 100 leads to 113.
    p += int64_t{n} + kSubrecordHeaderSize;
  }
  return {};
}

}  // namespace

std::string_view GetWord(ReadStream& stream) {
  return stream.read(4);
}

int32_t GetValue(ReadStream& stream) {
  return lengthField(stream.read(4));
}

std::string_view GetRaw(ReadStream& stream, int64_t offset, int64_t count) {
  // Returns before the seek, so an empty run leaves the position alone and cannot throw, whatever
  // the offset.
  if (count <= 0) return {};
  stream.seek(offset);
  return stream.read(count);
}

int32_t GetHex(ReadStream& stream, int64_t offset, int64_t count) {
  if (count <= 0) return 0;
  stream.seek(offset);
  int32_t sum = 0;
  // Bytes are added without place value: 01 02 gives 3, not 258.
  for (const char c : stream.read(count)) sum += static_cast<uint8_t>(c);
  return sum;
}

std::string_view GetSpecificData(ReadStream& stream, int64_t start, int64_t bound,
                                 std::string_view tag) {
  return search(stream, start, bound, tag, Examine::Data).data;
}

int64_t GetSpecificOffSet(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag) {
  return search(stream, start, bound, tag, Examine::Data).offset;
}

int64_t GetSpecificSize(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag) {
  const Found found = search(stream, start, bound, tag, Examine::Data);
  // A subrecord without data gives 8, so 0 means none was found.
  return found.found ? int64_t{found.length} + kSubrecordHeaderSize : 0;
}

int32_t GetSpecificHex(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag) {
  return search(stream, start, bound, tag, Examine::NinthByte).hexByte;
}

}  // namespace qs
