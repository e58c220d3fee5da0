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

struct SubrecordSearch {
  enum class Outcome { Pending, Found, Missing, Fails };

  SubrecordSearch() = default;
  // `tag` has four bytes; `ninthByte` asks as GetSpecificHex does, reading the byte at
  // offset + 16 of the subrecord with the tag instead of the data of every examined one.
  // `passesEmpty` goes on past a subrecord with the tag that holds no data.
  SubrecordSearch(std::string_view tag, int64_t searchBound, bool readsNinthByte = false,
                  bool passesEmptyOnes = false);

  uint32_t foldedTag = 0;
  int64_t bound = 0;
  bool ninthByte = false;
  bool passesEmpty = false;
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
