#include "platform/ansi_order.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/this_system.h"

namespace qs {
namespace {

// Each byte of a code page stands for up to three collation elements. Comparison goes by
// levels: the primary weights of all elements (symbols < digits < letters, case and accents
// folded), then their accent marks, then their case, and last the "special" characters
// (control bytes, hyphen, apostrophe, dashes) that word sort leaves out of the other levels.

// Only marks on the same base letter are ever compared, so their order matters per letter.
enum Mark : std::uint8_t {
  kNoMark,
  kOrdinal,
  kAcute,
  kGrave,
  kCircumflex,
  kDiaeresis,
  kTilde,
  kRing,
  kStroke,
  kCaron,
  kCedilla,
  kHook,
};

enum LetterCase : std::uint8_t {
  kLower,  // lower case sorts first on a tie of everything else
  kUpper,
  kSuperscript,  // the digit's variant sorts after the digit at this level, not among accents
};

struct Element {
  std::uint16_t primary = 0;
  std::uint8_t mark = kNoMark;
  std::uint8_t letterCase = kLower;
};

struct Entry {
  std::uint8_t count = 0;    // elements with a primary weight; 0: ignored or special
  std::uint8_t special = 0;  // weight among the specials; 0: not one
  std::array<Element, 3> elements{};
};

using Table = std::array<Entry, 256>;

// Symbols in primary order; everything here sorts before the digits.
constexpr std::string_view kSymbolOrder =
    "\x20\xA0\x09\x0A\x0B\x0C\x0D"                          // blanks
    "!\"#$%&()*,./:;?@[\\]^_`{|}~"                          // ASCII punctuation
    "\xA1\xA6\xA8\xAF\xB4\xB8\xBF\x98"                      // more punctuation, spacing accents
    "\x91\x92\x82\x93\x94\x84\x8B\x9B"                      // quotation marks
    "\xA2\xA3\xA4\xA5\x80"                                  // currency
    "+<=>\xB1\xAB\xBB\xD7\xF7"                              // mathematical, and the guillemets
    "\xA7\xA9\xAC\xAE\xB0\xB5\xB6\xB7\x85\x86\x87\x95\x89"  // other symbols
    "\x81";  // the bytes unused in code page 1252 share the last one

// The unused bytes tell themselves apart only after the primary weights.
constexpr std::string_view kUnused = "\x81\x8D\x8F\x90\x9D";

// Vulgar fractions sort as digits of their own between 0 and 1.
constexpr std::string_view kDigitOrder =
    "0\xBC\xBD\xBE"
    "123456789";

// Word sort keeps these out of the first three levels; they decide only a full tie.
constexpr std::string_view kSpecialOrder =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"
    "\x1C\x1D\x1E\x1F\x7F'-\x96\x97";

constexpr std::uint16_t kDigitBase = 0x100;
constexpr std::uint16_t kLetterBase = 0x200;
// Letters two apart, leaving room for the trade mark sign, which sorts between t and u.
constexpr std::uint16_t letterPrimary(int index) {
  return static_cast<std::uint16_t>(kLetterBase + 2 * index);
}
constexpr std::uint16_t kTradeMark = letterPrimary('t' - 'a') + 1;

struct Variant {
  unsigned char byte;
  char base;  // its case is the variant's case
  Mark mark;
};

// Letters that sort with a base letter, told apart by their mark.
constexpr Variant kVariants[] = {
    {0x83, 'f', kHook},       {0x8A, 'S', kCaron},      {0x8E, 'Z', kCaron},
    {0x9A, 's', kCaron},      {0x9E, 'z', kCaron},      {0x9F, 'Y', kDiaeresis},
    {0xAA, 'a', kOrdinal},    {0xBA, 'o', kOrdinal},    {0xC0, 'A', kGrave},
    {0xC1, 'A', kAcute},      {0xC2, 'A', kCircumflex}, {0xC3, 'A', kTilde},
    {0xC4, 'A', kDiaeresis},  {0xC5, 'A', kRing},       {0xC7, 'C', kCedilla},
    {0xC8, 'E', kGrave},      {0xC9, 'E', kAcute},      {0xCA, 'E', kCircumflex},
    {0xCB, 'E', kDiaeresis},  {0xCC, 'I', kGrave},      {0xCD, 'I', kAcute},
    {0xCE, 'I', kCircumflex}, {0xCF, 'I', kDiaeresis},  {0xD0, 'D', kStroke},
    {0xD1, 'N', kTilde},      {0xD2, 'O', kGrave},      {0xD3, 'O', kAcute},
    {0xD4, 'O', kCircumflex}, {0xD5, 'O', kTilde},      {0xD6, 'O', kDiaeresis},
    {0xD8, 'O', kStroke},     {0xD9, 'U', kGrave},      {0xDA, 'U', kAcute},
    {0xDB, 'U', kCircumflex}, {0xDC, 'U', kDiaeresis},  {0xDD, 'Y', kAcute},
    {0xE0, 'a', kGrave},      {0xE1, 'a', kAcute},      {0xE2, 'a', kCircumflex},
    {0xE3, 'a', kTilde},      {0xE4, 'a', kDiaeresis},  {0xE5, 'a', kRing},
    {0xE7, 'c', kCedilla},    {0xE8, 'e', kGrave},      {0xE9, 'e', kAcute},
    {0xEA, 'e', kCircumflex}, {0xEB, 'e', kDiaeresis},  {0xEC, 'i', kGrave},
    {0xED, 'i', kAcute},      {0xEE, 'i', kCircumflex}, {0xEF, 'i', kDiaeresis},
    {0xF0, 'd', kStroke},     {0xF1, 'n', kTilde},      {0xF2, 'o', kGrave},
    {0xF3, 'o', kAcute},      {0xF4, 'o', kCircumflex}, {0xF5, 'o', kTilde},
    {0xF6, 'o', kDiaeresis},  {0xF8, 'o', kStroke},     {0xF9, 'u', kGrave},
    {0xFA, 'u', kAcute},      {0xFB, 'u', kCircumflex}, {0xFC, 'u', kDiaeresis},
    {0xFD, 'y', kAcute},      {0xFF, 'y', kDiaeresis},
};

// Ligatures, and thorn, sort as their letters.
constexpr std::pair<unsigned char, std::string_view> kExpansions[] = {
    {0x8C, "OE"}, {0x9C, "oe"}, {0xC6, "AE"}, {0xE6, "ae"},
    {0xDF, "ss"}, {0xDE, "TH"}, {0xFE, "th"},
};

constexpr bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

constexpr Element plainElement(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return {letterPrimary(u - 'a'), kNoMark, kLower};
  if (isUpper(c)) return {letterPrimary(u - 'A'), kNoMark, kUpper};
  if (const std::size_t digit = kDigitOrder.find(c); digit != std::string_view::npos) {
    return {static_cast<std::uint16_t>(kDigitBase + digit), kNoMark, kLower};
  }
  return {static_cast<std::uint16_t>(1 + kSymbolOrder.find(c)), kNoMark, kLower};
}

constexpr Entry single(Element e) {
  return {1, 0, {e}};
}

constexpr Table buildTable() {
  Table table{};  // the zero byte and the soft hyphen stay ignored
  for (const char c : kSymbolOrder) table[static_cast<unsigned char>(c)] = single(plainElement(c));
  for (const char c : kDigitOrder) table[static_cast<unsigned char>(c)] = single(plainElement(c));
  for (int c = 'a'; c <= 'z'; ++c) {
    table[c] = single(plainElement(static_cast<char>(c)));
    table[c - 'a' + 'A'] = single(plainElement(static_cast<char>(c - 'a' + 'A')));
  }
  table[0x88] = table['^'];  // the modifier circumflex is the caret in every level
  for (std::size_t i = 0; i < kUnused.size(); ++i) {
    Element e = plainElement('\x81');
    e.mark = static_cast<std::uint8_t>(i);
    table[static_cast<unsigned char>(kUnused[i])] = single(e);
  }
  for (const Variant& v : kVariants) {
    Element e = plainElement(v.base);
    e.mark = v.mark;
    table[v.byte] = single(e);
  }
  for (const auto& [byte, text] : kExpansions) {
    Entry entry{static_cast<std::uint8_t>(text.size()), 0, {}};
    for (std::size_t i = 0; i < text.size(); ++i) entry.elements[i] = plainElement(text[i]);
    table[byte] = entry;
  }
  for (const auto& [byte, digit] : {std::pair{0xB9, '1'}, {0xB2, '2'}, {0xB3, '3'}}) {
    Element e = plainElement(digit);
    e.letterCase = kSuperscript;
    table[byte] = single(e);
  }
  table[0x99] = single({kTradeMark, kNoMark, kLower});
  for (std::size_t i = 0; i < kSpecialOrder.size(); ++i) {
    table[static_cast<unsigned char>(kSpecialOrder[i])] = {0, static_cast<std::uint8_t>(i + 1), {}};
  }
  return table;
}

// Code page 1252 in the en-US locale, built from the rules above.
constexpr Table kTable1252 = buildTable();

constexpr bool everyByteHasAPlace() {
  for (int b = 1; b < 0x100; ++b) {
    if (b != 0xAD && kTable1252[b].count == 0 && kTable1252[b].special == 0) return false;
  }
  return true;
}
static_assert(everyByteHasAPlace(), "a byte other than the soft hyphen has no weight");

// 1250 in pl-PL and 1251 in ru-RU, taken whole from the captured sort keys: their marks,
// cases and specials are the system's own weights, not the ranks above, and only ever
// compared within their table.
#include "platform/ansi_order_tables.inc"

// The primary weights ranked into one byte each, in the same order.
struct KeyBytes {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 3> bytes{};
};

using KeyTable = std::array<KeyBytes, 256>;

constexpr KeyTable buildKeyTable(const Table& table) {
  std::array<std::uint16_t, std::size_t{256} * 3> weights{};
  std::size_t used = 0;
  for (const Entry& entry : table) {
    for (std::size_t i = 0; i < entry.count; ++i) weights[used++] = entry.elements[i].primary;
  }
  std::sort(weights.begin(), weights.begin() + used);
  const auto distinct = std::unique(weights.begin(), weights.begin() + used);
  KeyTable keys{};
  for (std::size_t b = 0; b < 256; ++b) {
    keys[b].count = table[b].count;
    for (std::size_t i = 0; i < table[b].count; ++i) {
      const auto rank = std::lower_bound(weights.begin(), distinct, table[b].elements[i].primary);
      keys[b].bytes[i] = static_cast<std::uint8_t>(1 + (rank - weights.begin()));
    }
  }
  return keys;
}

constexpr std::size_t distinctPrimaryWeights(const Table& table) {
  std::size_t highest = 0;
  for (const KeyBytes& key : buildKeyTable(table)) {
    for (std::size_t i = 0; i < key.count; ++i)
      highest = std::max<std::size_t>(highest, key.bytes[i]);
  }
  return highest;
}
static_assert(distinctPrimaryWeights(kTable1252) < 256 &&
                  distinctPrimaryWeights(kTable1250) < 256 &&
                  distinctPrimaryWeights(kTable1251) < 256,
              "the primary weights no longer fit a byte each");

struct Order {
  const Table& table;
  KeyTable keys;
};

constexpr Order kOrder1250{kTable1250, buildKeyTable(kTable1250)};
constexpr Order kOrder1251{kTable1251, buildKeyTable(kTable1251)};
constexpr Order kOrder1252{kTable1252, buildKeyTable(kTable1252)};

constexpr const Order& orderOf(CodePage codePage) {
  switch (codePage) {
    case CodePage::Windows1250:
      return kOrder1250;
    case CodePage::Windows1251:
      return kOrder1251;
    case CodePage::Windows1252:
      break;
  }
  return kOrder1252;
}

// Walks the elements of a text that carry a primary weight.
class Elements {
 public:
  Elements(const Table& table, const unsigned char* p, const unsigned char* end)
      : table_(table), p_(p), end_(end) {}

  const Element* next() {
    while (index_ == count_) {
      if (p_ == end_) return nullptr;
      entry_ = &table_[*p_++];
      index_ = 0;
      count_ = entry_->count;
    }
    return &entry_->elements[index_++];
  }

 private:
  const Table& table_;
  const unsigned char* p_;
  const unsigned char* end_;
  const Entry* entry_ = nullptr;
  std::uint8_t index_ = 0;
  std::uint8_t count_ = 0;
};

// Walks the specials of a text with their place: the number of elements before them.
class Specials {
 public:
  Specials(const Table& table, const unsigned char* p, const unsigned char* end)
      : table_(table), p_(p), end_(end) {}

  bool next(std::size_t& place, std::uint8_t& weight) {
    while (p_ != end_) {
      const Entry& entry = table_[*p_++];
      if (entry.special != 0) {
        place = place_;
        weight = entry.special;
        return true;
      }
      place_ += entry.count;
    }
    return false;
  }

 private:
  const Table& table_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t place_ = 0;
};

int sign(int v) {
  return (v > 0) - (v < 0);
}

int comparePrimary(const Table& table, const unsigned char* a, const unsigned char* aEnd,
                   const unsigned char* b, const unsigned char* bEnd) {
  // Most bytes are one element; stay in this loop until either side is not.
  while (a != aEnd && b != bEnd) {
    const Entry& x = table[*a];
    const Entry& y = table[*b];
    if (x.count != 1 || y.count != 1) break;
    if (x.elements[0].primary != y.elements[0].primary) {
      return x.elements[0].primary < y.elements[0].primary ? -1 : 1;
    }
    ++a;
    ++b;
  }
  Elements xs(table, a, aEnd);
  Elements ys(table, b, bEnd);
  for (;;) {
    const Element* x = xs.next();
    const Element* y = ys.next();
    if (x == nullptr || y == nullptr) return (x != nullptr) - (y != nullptr);
    if (x->primary != y->primary) return x->primary < y->primary ? -1 : 1;
  }
}

// Called on equal primary weights, so both sides have the same number of elements.
int compareMarksThenCase(const Table& table, const unsigned char* a, const unsigned char* aEnd,
                         const unsigned char* b, const unsigned char* bEnd) {
  Elements xs(table, a, aEnd);
  Elements ys(table, b, bEnd);
  int byCase = 0;
  for (;;) {
    const Element* x = xs.next();
    const Element* y = ys.next();
    if (x == nullptr || y == nullptr) return byCase;
    if (x->mark != y->mark) return x->mark < y->mark ? -1 : 1;
    if (byCase == 0) byCase = sign(x->letterCase - y->letterCase);
  }
}

int compareSpecials(const Table& table, const unsigned char* a, const unsigned char* aEnd,
                    const unsigned char* b, const unsigned char* bEnd) {
  Specials xs(table, a, aEnd);
  Specials ys(table, b, bEnd);
  for (;;) {
    std::size_t xPlace = 0;
    std::size_t yPlace = 0;
    std::uint8_t xWeight = 0;
    std::uint8_t yWeight = 0;
    const bool hasX = xs.next(xPlace, xWeight);
    const bool hasY = ys.next(yPlace, yWeight);
    if (!hasX || !hasY) return hasX - hasY;
    // The text whose next special comes later (or never) sorts first.
    if (xPlace != yPlace) return xPlace > yPlace ? -1 : 1;
    if (xWeight != yWeight) return xWeight < yWeight ? -1 : 1;
  }
}

std::string_view untilZero(std::string_view s) {
  // memchr must not be given the null data of an empty view.
  if (s.empty()) return s;
  const void* zero = std::memchr(s.data(), 0, s.size());
  return zero == nullptr ? s : s.substr(0, static_cast<const char*>(zero) - s.data());
}

std::atomic<const Order*> gameOrder{&kOrder1252};

// Windows: the user locale's table where it is one of the proven ones, else none.
// Elsewhere the game's.
const Order* systemOrder() {
  if constexpr (kBuiltForWindows) {
    static const Order* const order = [] {
      const std::optional<CodePage> codePage = userLocaleOrder();
      return codePage ? &orderOf(*codePage) : nullptr;
    }();
    return order;
  }
  return gameOrder.load(std::memory_order_relaxed);
}

int compareBy(const Table& table, std::string_view a, std::string_view b) {
  a = untilZero(a);
  b = untilZero(b);
  // A common start gives both sides the same elements and specials at the same places, so
  // every level may begin after it.
  const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
  std::size_t start = 0;
  while (start < shorter && a[start] == b[start]) ++start;
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  const auto* xEnd = x + a.size();
  const auto* yEnd = y + b.size();
  x += start;
  y += start;
  if (x == xEnd && y == yEnd) return 0;
  if (int r = comparePrimary(table, x, xEnd, y, yEnd)) return r;
  if (int r = compareMarksThenCase(table, x, xEnd, y, yEnd)) return r;
  return compareSpecials(table, x, xEnd, y, yEnd);
}

}  // namespace

std::optional<CodePage> ansiOrder() {
  const Order* order = systemOrder();
  if (order == &kOrder1250) return CodePage::Windows1250;
  if (order == &kOrder1251) return CodePage::Windows1251;
  if (order == &kOrder1252) return CodePage::Windows1252;
  return std::nullopt;
}

void setAnsiOrder([[maybe_unused]] CodePage codePage) {
  if constexpr (!kBuiltForWindows) gameOrder.store(&orderOf(codePage), std::memory_order_relaxed);
}

std::size_t primaryWeights(std::string_view text, std::span<char> weights) {
  const Order* order = systemOrder();
  if (order == nullptr) return 0;
  std::size_t count = 0;
  for (const char c : untilZero(text)) {
    const KeyBytes& key = order->keys[static_cast<unsigned char>(c)];
    for (std::size_t i = 0; i < key.count; ++i, ++count) {
      if (count < weights.size()) weights[count] = static_cast<char>(key.bytes[i]);
    }
  }
  return count;
}

int portableAnsiCompare(std::string_view a, std::string_view b, CodePage codePage) {
  return compareBy(orderOf(codePage).table, a, b);
}

int ansiCompare(std::string_view a, std::string_view b) {
  if constexpr (kBuiltForWindows) return windowsAnsiCompare(a, b);
  return compareBy(systemOrder()->table, a, b);
}

}  // namespace qs
