#pragma once
// Several subrecord searches of one record answered from a single pass over its
// subrecord headers. Each answer (found, missing, or failing with the read error) is
// the one that the search loop of record_access gives for the same start, bound, tag
// and kind of read, so a walk may use either.

#include <cstdint>
#include <span>
#include <string_view>

#include "module/tables.h"

namespace qs {

// Four bytes as one little-endian number, the first byte lowest.
inline uint32_t wordAt(const char* at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(at[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(at[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(at[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(at[3])) << 24;
}

// Such a number with A-Z lower-cased, its four bytes at once: the top bit of each byte
// says whether it lies in A-Z (no sum carries into the next byte), and moved to bit 5
// lower-cases it.
constexpr uint32_t foldWord(uint32_t word) {
  const uint32_t low = word & 0x7F7F7F7Fu;
  const uint32_t fromA = low + 0x3F3F3F3Fu;  // top bit set from 'A' on
  const uint32_t pastZ = low + 0x25252525u;  // from 'Z' + 1 on
  const uint32_t upper = fromA & ~pastZ & ~word & 0x80808080u;
  return word | upper >> 2;
}

// A subrecord header's tag as the searches compare it (SubrecordSearch::foldedTag).
inline uint32_t foldedTagOf(std::string_view header) {
  return foldWord(wordAt(header.data()));
}

struct SubrecordSearch {
  enum class Outcome { Pending, Found, Missing, Fails };

  SubrecordSearch() = default;
  // `tag` has four bytes; `ninthByte` asks as GetSpecificHex does, reading the byte at
  // offset + 16 of the subrecord with the tag instead of the data of every examined one.
  // `passesEmpty` goes on past a subrecord with the tag that holds no data; once it has
  // passed one, a subrecord that runs past `end` or the file is no reason to fail: the
  // search stops there, missing.
  SubrecordSearch(std::string_view tag, int64_t searchBound, bool readsNinthByte = false,
                  bool passesEmptyOnes = false);

  uint32_t foldedTag = 0;
  int64_t bound = 0;
  int64_t end = INT64_MAX;  // of the record searched, for a search that passes empty ones
  bool ninthByte = false;
  bool passesEmpty = false;
  bool passedEmpty = false;
  Outcome outcome = Outcome::Pending;
  int64_t offset = 0;  // of the subrecord found
  int32_t length = 0;  // its data length
};

// Runs every search over `bytes`, a whole file, from `start`; stops reading headers once
// each one is answered. Reads nothing but `bytes`, so walks may run it on other threads.
void answerSearches(std::string_view bytes, int64_t start, std::span<SubrecordSearch> searches);

// The subrecord that a data search found, as a table cell: its data, offset and size; empty, 0, 0
// otherwise.
SubrecordCell cellOf(std::string_view bytes, const SubrecordSearch& search);

}  // namespace qs
