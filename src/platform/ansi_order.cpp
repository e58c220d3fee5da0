#include "platform/ansi_order.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qs {
namespace {

// Each byte of code page 1252 stands for up to three collation elements. Comparison goes by
// levels: the primary weights of all elements (symbols < digits < letters, case and accents
// folded), then their accent marks, then their case, and last the "special" characters
// (hyphen, apostrophe, dashes) that word sort leaves out of the other levels.

enum Mark : std::uint8_t {
  kNoMark,
  kAcute,
  kGrave,
  kCircumflex,
  kCaron,
  kRing,
  kDiaeresis,
  kTilde,
  kCedilla,
  kStroke,
  kHook,
  kSuperscript,
  kFraction,
};

struct Element {
  std::uint16_t primary = 0;
  std::uint8_t mark = kNoMark;
  std::uint8_t upper = 0;  // lower case sorts first on a tie of everything else
};

struct Entry {
  std::uint8_t count = 0;    // elements with a primary weight; 0: ignored or special
  std::uint8_t special = 0;  // weight among the specials; 0: not one
  std::array<Element, 3> elements{};
};

using Table = std::array<Entry, 256>;

// Symbols in primary order; everything here sorts before the digits.
constexpr std::string_view kSymbolOrder =
    "\x09\x0A\x0B\x0C\x0D\x20\xA0"                  // blanks
    "!\"#$%&()*,./:;?@[\\]^_`{|}~"                  // ASCII punctuation
    "\xA8\xAF\xB4\xB8\x88\x98"                      // spacing accents
    "\x91\x92\x82\x93\x94\x84\x8B\x9B\xAB\xBB"      // quotation marks
    "\xA1\xBF\xA7\xB6\xB7\x95\x85\x86\x87\x89\xA6"  // other punctuation
    "\xA2\xA3\xA4\xA5\x80"                          // currency
    "+\xB1<=>\xAC\xD7\xF7"                          // mathematical
    "\xA9\xAE\xB0\x99";                             // other symbols

// Word sort keeps these out of the first three levels; they decide only a full tie.
constexpr std::string_view kSpecialOrder = "'-\x96\x97";

constexpr std::uint16_t kDigitBase = 0x100;
constexpr std::uint16_t kLetterBase = 0x200;
constexpr std::uint16_t kThorn = kLetterBase + 26;  // after z
constexpr std::uint16_t kGreekMu = kThorn + 1;      // Greek after Latin

struct Variant {
  unsigned char byte;
  char base;  // its case is the variant's case
  Mark mark;
};

// Letters that sort with a base letter, told apart by their mark.
constexpr Variant kVariants[] = {
    {0x83, 'f', kHook},        {0x8A, 'S', kCaron},       {0x8E, 'Z', kCaron},
    {0x9A, 's', kCaron},       {0x9E, 'z', kCaron},       {0x9F, 'Y', kDiaeresis},
    {0xAA, 'a', kSuperscript}, {0xBA, 'o', kSuperscript}, {0xC0, 'A', kGrave},
    {0xC1, 'A', kAcute},       {0xC2, 'A', kCircumflex},  {0xC3, 'A', kTilde},
    {0xC4, 'A', kDiaeresis},   {0xC5, 'A', kRing},        {0xC7, 'C', kCedilla},
    {0xC8, 'E', kGrave},       {0xC9, 'E', kAcute},       {0xCA, 'E', kCircumflex},
    {0xCB, 'E', kDiaeresis},   {0xCC, 'I', kGrave},       {0xCD, 'I', kAcute},
    {0xCE, 'I', kCircumflex},  {0xCF, 'I', kDiaeresis},   {0xD0, 'D', kStroke},
    {0xD1, 'N', kTilde},       {0xD2, 'O', kGrave},       {0xD3, 'O', kAcute},
    {0xD4, 'O', kCircumflex},  {0xD5, 'O', kTilde},       {0xD6, 'O', kDiaeresis},
    {0xD8, 'O', kStroke},      {0xD9, 'U', kGrave},       {0xDA, 'U', kAcute},
    {0xDB, 'U', kCircumflex},  {0xDC, 'U', kDiaeresis},   {0xDD, 'Y', kAcute},
    {0xE0, 'a', kGrave},       {0xE1, 'a', kAcute},       {0xE2, 'a', kCircumflex},
    {0xE3, 'a', kTilde},       {0xE4, 'a', kDiaeresis},   {0xE5, 'a', kRing},
    {0xE7, 'c', kCedilla},     {0xE8, 'e', kGrave},       {0xE9, 'e', kAcute},
    {0xEA, 'e', kCircumflex},  {0xEB, 'e', kDiaeresis},   {0xEC, 'i', kGrave},
    {0xED, 'i', kAcute},       {0xEE, 'i', kCircumflex},  {0xEF, 'i', kDiaeresis},
    {0xF0, 'd', kStroke},      {0xF1, 'n', kTilde},       {0xF2, 'o', kGrave},
    {0xF3, 'o', kAcute},       {0xF4, 'o', kCircumflex},  {0xF5, 'o', kTilde},
    {0xF6, 'o', kDiaeresis},   {0xF8, 'o', kStroke},      {0xF9, 'u', kGrave},
    {0xFA, 'u', kAcute},       {0xFB, 'u', kCircumflex},  {0xFC, 'u', kDiaeresis},
    {0xFD, 'y', kAcute},       {0xFF, 'y', kDiaeresis},   {0xB2, '2', kSuperscript},
    {0xB3, '3', kSuperscript}, {0xB9, '1', kSuperscript},
};

struct Expansion {
  unsigned char byte;
  std::string_view text;  // sorts as these characters
  Mark mark;              // on the first of them
};

// Ligatures sort as their letters and fractions as digit, slash, digit.
constexpr Expansion kExpansions[] = {
    {0x8C, "OE", kNoMark},    {0x9C, "oe", kNoMark},    {0xC6, "AE", kNoMark},
    {0xE6, "ae", kNoMark},    {0xDF, "ss", kNoMark},    {0xBC, "1/4", kFraction},
    {0xBD, "1/2", kFraction}, {0xBE, "3/4", kFraction},
};

constexpr bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

constexpr Element plainElement(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= '0' && u <= '9') return {static_cast<std::uint16_t>(kDigitBase + (u - '0')), 0, 0};
  if (u >= 'a' && u <= 'z') return {static_cast<std::uint16_t>(kLetterBase + (u - 'a')), 0, 0};
  if (isUpper(c)) return {static_cast<std::uint16_t>(kLetterBase + (u - 'A')), 0, 1};
  return {static_cast<std::uint16_t>(1 + kSymbolOrder.find(c)), 0, 0};
}

constexpr Table buildTable() {
  Table table{};  // control characters and the soft hyphen stay ignored
  for (std::size_t i = 0; i < kSymbolOrder.size(); ++i) {
    table[static_cast<unsigned char>(kSymbolOrder[i])] = {1, 0, {plainElement(kSymbolOrder[i])}};
  }
  for (int c = '0'; c <= '9'; ++c) table[c] = {1, 0, {plainElement(static_cast<char>(c))}};
  for (int c = 'a'; c <= 'z'; ++c) {
    table[c] = {1, 0, {plainElement(static_cast<char>(c))}};
    table[c - 'a' + 'A'] = {1, 0, {plainElement(static_cast<char>(c - 'a' + 'A'))}};
  }
  for (const Variant& v : kVariants) {
    Element e = plainElement(v.base);
    e.mark = v.mark;
    table[v.byte] = {1, 0, {e}};
  }
  for (const Expansion& x : kExpansions) {
    Entry entry{static_cast<std::uint8_t>(x.text.size()), 0, {}};
    for (std::size_t i = 0; i < x.text.size(); ++i) entry.elements[i] = plainElement(x.text[i]);
    entry.elements[0].mark = x.mark;
    table[x.byte] = entry;
  }
  table[0xDE] = {1, 0, {Element{kThorn, 0, 1}}};
  table[0xFE] = {1, 0, {Element{kThorn, 0, 0}}};
  table[0xB5] = {1, 0, {Element{kGreekMu, 0, 0}}};
  for (std::size_t i = 0; i < kSpecialOrder.size(); ++i) {
    table[static_cast<unsigned char>(kSpecialOrder[i])] = {0, static_cast<std::uint8_t>(i + 1), {}};
  }
  return table;
}

constexpr Table kTable = buildTable();

constexpr bool everyPrintableHasAPlace() {
  for (int b = 0x20; b < 0x100; ++b) {
    const bool unused =
        b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || b == 0xAD;
    if (!unused && kTable[b].count == 0 && kTable[b].special == 0) return false;
  }
  return true;
}
static_assert(everyPrintableHasAPlace(), "a printable character of code page 1252 has no weight");

// Walks the elements of a text that carry a primary weight.
class Elements {
 public:
  Elements(const unsigned char* p, const unsigned char* end) : p_(p), end_(end) {}

  const Element* next() {
    while (index_ == count_) {
      if (p_ == end_) return nullptr;
      entry_ = &kTable[*p_++];
      index_ = 0;
      count_ = entry_->count;
    }
    return &entry_->elements[index_++];
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  const Entry* entry_ = nullptr;
  std::uint8_t index_ = 0;
  std::uint8_t count_ = 0;
};

// Walks the specials of a text with their place: the number of elements before them.
class Specials {
 public:
  Specials(const unsigned char* p, const unsigned char* end) : p_(p), end_(end) {}

  bool next(std::size_t& place, std::uint8_t& weight) {
    while (p_ != end_) {
      const Entry& entry = kTable[*p_++];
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
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t place_ = 0;
};

int sign(int v) {
  return (v > 0) - (v < 0);
}

int comparePrimary(const unsigned char* a, const unsigned char* aEnd, const unsigned char* b,
                   const unsigned char* bEnd) {
  // Most bytes are one element; stay in this loop until either side is not.
  while (a != aEnd && b != bEnd) {
    const Entry& x = kTable[*a];
    const Entry& y = kTable[*b];
    if (x.count != 1 || y.count != 1) break;
    if (x.elements[0].primary != y.elements[0].primary) {
      return x.elements[0].primary < y.elements[0].primary ? -1 : 1;
    }
    ++a;
    ++b;
  }
  Elements xs(a, aEnd);
  Elements ys(b, bEnd);
  for (;;) {
    const Element* x = xs.next();
    const Element* y = ys.next();
    if (x == nullptr || y == nullptr) return (x != nullptr) - (y != nullptr);
    if (x->primary != y->primary) return x->primary < y->primary ? -1 : 1;
  }
}

// Called on equal primary weights, so both sides have the same number of elements.
int compareMarksThenCase(const unsigned char* a, const unsigned char* aEnd, const unsigned char* b,
                         const unsigned char* bEnd) {
  Elements xs(a, aEnd);
  Elements ys(b, bEnd);
  int byCase = 0;
  for (;;) {
    const Element* x = xs.next();
    const Element* y = ys.next();
    if (x == nullptr || y == nullptr) return byCase;
    if (x->mark != y->mark) return x->mark < y->mark ? -1 : 1;
    if (byCase == 0) byCase = sign(x->upper - y->upper);
  }
}

int compareSpecials(const unsigned char* a, const unsigned char* aEnd, const unsigned char* b,
                    const unsigned char* bEnd) {
  Specials xs(a, aEnd);
  Specials ys(b, bEnd);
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

}  // namespace

int portableAnsiCompare(std::string_view a, std::string_view b) {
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
  if (int r = comparePrimary(x, xEnd, y, yEnd)) return r;
  if (int r = compareMarksThenCase(x, xEnd, y, yEnd)) return r;
  return compareSpecials(x, xEnd, y, yEnd);
}

#ifndef _WIN32
int ansiCompare(std::string_view a, std::string_view b) {
  return portableAnsiCompare(a, b);
}
#endif

}  // namespace qs
