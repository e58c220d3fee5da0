#pragma once
// The reads through which the program interprets a module or the data file:
// tags, 24-bit length fields, byte runs, and the search for a subrecord by tag.
// Each throws ReadError when the stream holds fewer bytes than it reads.

#include <cstdint>
#include <string_view>

#include "module/read_stream.h"
#include "platform/ascii.h"

namespace qs {

// A length field: b0 + 256*b1 + 65536*b2 of four little-endian bytes; b3 has no effect.
inline int32_t lengthField(std::string_view fourBytes) {
  const auto byte = [&](size_t i) {
    return static_cast<int32_t>(static_cast<uint8_t>(fourBytes[i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16;
}

std::string_view GetWord(ReadStream& stream);
int32_t GetValue(ReadStream& stream);
std::string_view GetRaw(ReadStream& stream, int64_t offset, int64_t count);
int32_t GetHex(ReadStream& stream, int64_t offset, int64_t count);

// The first subrecord tagged `tag` among those that start at `start`, below `bound`
// and below the end of the stream. The data of every examined subrecord is read before its
// tag is compared; GetSpecificHex reads none, only the byte at offset + 16 of the one found.
std::string_view GetSpecificData(ReadStream& stream, int64_t start, int64_t bound,
                                 std::string_view tag);
int64_t GetSpecificOffSet(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag);
int64_t GetSpecificSize(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag);
int32_t GetSpecificHex(ReadStream& stream, int64_t start, int64_t bound, std::string_view tag);

}  // namespace qs
