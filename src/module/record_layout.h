#pragma once
// The fixed parts of a module's layout. A record is a 16-byte header (tag, length, two
// more words) followed by `length` bytes of subrecords; a subrecord is an 8-byte header
// (tag, length) followed by `length` data bytes. Offsets name the first header byte.

#include <cstdint>

namespace qs {

inline constexpr int64_t kRecordHeaderSize = 16;
inline constexpr int64_t kSubrecordHeaderSize = 8;
// Tag and length field: the part of either header that a walk reads first.
inline constexpr int64_t kTagAndLengthSize = 8;
// The byte that GetSpecificHex reads for a subrecord: the ninth of its data, at offset + 16.
inline constexpr int64_t kNinthDataByte = kSubrecordHeaderSize + 8;

}  // namespace qs
