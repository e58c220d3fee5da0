#include "cli/escape.h"

#include <cstdint>
#include <cstring>

namespace qs::cli {

namespace {

constexpr bool needsEscape(unsigned char byte) {
  return byte < 0x20 || byte >= 0x7F || byte == '\\';
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A backslash that the text follows with "x" and two hex digits: written as it is, it would
// read as an escape. Any other backslash reads as itself.
bool looksLikeEscape(std::string_view bytes, size_t at) {
  return bytes.size() - at >= 4 && bytes[at + 1] == 'x' && isHexDigit(bytes[at + 2]) &&
         isHexDigit(bytes[at + 3]);
}

// The length of the well-formed UTF-8 character from U+00A0 on that starts at `at`, or 0:
// names in the system's encoding stay readable, while the C1 controls (which some terminals
// obey), overlong forms, surrogates and stray bytes are escaped.
size_t characterAt(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

// Whether any of the eight bytes in `word` may need escaping; never wrong in saying no.
bool mayNeedEscape(uint64_t word) {
  uint64_t found = (word - kOnes * 0x20) & ~word & kHighs;  // a byte below 0x20
  found |= ((word + kOnes) | word) & kHighs;                // a byte from 0x7F on
  const uint64_t backslashes = word ^ (kOnes * '\\');
  found |= (backslashes - kOnes) & ~backslashes & kHighs;
  return found != 0;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Long texts are mostly plain: pass them eight bytes at a time.
    while (bytes.size() - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if (mayNeedEscape(word)) break;
      i += 8;
    }
    if (i == bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!needsEscape(byte)) continue;
    if (byte == '\\' && !looksLikeEscape(bytes, i)) continue;
    if (byte >= 0x80) {
      const size_t length = characterAt(bytes, i);
      if (length != 0) {
        i += length - 1;
        continue;
      }
    }
    out.append(bytes.data() + plain, i - plain);
    const char hex[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(hex, 4);
    plain = i + 1;
  }
  out.append(bytes.data() + plain, bytes.size() - plain);
}

}  // namespace qs::cli
