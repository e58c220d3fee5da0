#include "cli/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qs::cli {

namespace {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet makeSet(Escape which) {
  ByteSet set{};
  for (int byte = 0; byte < 256; ++byte) {
    bool escape = byte < 0x20 || byte == 0x7F;
    if (which != Escape::kControl) escape = escape || byte >= 0x80;
    if (which == Escape::kCell) escape = escape || byte == '\\';
    set[static_cast<size_t>(byte)] = escape;
  }
  return set;
}

constexpr ByteSet kSets[] = {makeSet(Escape::kControl), makeSet(Escape::kNonAscii),
                             makeSet(Escape::kCell)};

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

// Whether any of the eight bytes in `word` may need escaping; exact for the control bytes and
// the backslash, and never wrong in saying no.
bool mayNeedEscape(uint64_t word, Escape which) {
  uint64_t found = (word - kOnes * 0x20) & ~word & kHighs;  // a byte below 0x20
  found |= ((word + kOnes) | word) & kHighs;                // a byte from 0x7F on
  if (which == Escape::kCell) {
    const uint64_t backslashes = word ^ (kOnes * '\\');
    found |= (backslashes - kOnes) & ~backslashes & kHighs;
  }
  return found != 0;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view bytes, Escape which) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const ByteSet& set = kSets[static_cast<size_t>(which)];
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Long texts are mostly plain: pass them eight bytes at a time.
    while (bytes.size() - i >= 8) {
      uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if (mayNeedEscape(word, which)) break;
      i += 8;
    }
    if (i == bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!set[byte]) continue;
    out.append(bytes.data() + plain, i - plain);
    const char hex[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(hex, 4);
    plain = i + 1;
  }
  out.append(bytes.data() + plain, bytes.size() - plain);
}

}  // namespace qs::cli
