#include "cli/escape.h"

#include <array>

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

}  // namespace

void appendEscaped(std::string& out, std::string_view bytes, Escape which) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const ByteSet& set = kSets[static_cast<size_t>(which)];
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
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
