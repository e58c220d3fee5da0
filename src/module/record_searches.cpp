#include "module/record_searches.h"

#include <algorithm>

#include "module/record_access.h"

namespace qs {

namespace {

// The four tag bytes with A-Z lower-cased, as one number.
uint32_t foldTag(std::string_view fourBytes) {
  uint32_t folded = 0;
  for (size_t i = 0; i < 4; ++i) {
    auto c = static_cast<uint8_t>(fourBytes[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + 32);
    folded |= uint32_t{c} << (8 * i);
  }
  return folded;
}

// Setting bit 5 of every byte lower-cases letters and maps a few other bytes onto
// them, so equal loose tags are only candidates; equal folded tags are the match.
constexpr uint32_t kLoose = 0x20202020;

uint32_t rawTag(const char* header) {
  return static_cast<uint32_t>(static_cast<uint8_t>(header[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(header[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(header[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(header[3])) << 24;
}

}  // namespace

SubrecordSearch::SubrecordSearch(std::string_view tag, int64_t searchBound, bool readsNinthByte)
    : foldedTag(foldTag(tag)), bound(searchBound), ninthByte(readsNinthByte) {}

void answerSearches(std::string_view bytes, int64_t start, std::span<SubrecordSearch> searches) {
  using Outcome = SubrecordSearch::Outcome;
  const char* const base = bytes.data();
  const auto size = static_cast<int64_t>(bytes.size());
  for (SubrecordSearch& search : searches) search.outcome = Outcome::Pending;
  size_t pending = searches.size();

  int64_t q = start;
  while (pending > 0 && q < size) {
    // Skip, without the per-search bookkeeping, every subrecord that no pending search
    // could stop at: it starts below every bound, its reads lie inside the file, and
    // its tag is none of theirs.
    int64_t lowestBound = INT64_MAX;
    bool needData = false;
    bool needNinth = false;
    uint32_t looseTags[16];
    size_t looseCount = 0;
    for (const SubrecordSearch& search : searches) {
      if (search.outcome != Outcome::Pending) continue;
      lowestBound = std::min(lowestBound, search.bound);
      (search.ninthByte ? needNinth : needData) = true;
      if (looseCount < std::size(looseTags)) looseTags[looseCount++] = search.foldedTag | kLoose;
    }
    const int64_t stop = std::min(lowestBound, size - 17);
    while (q < stop) {
      const char* header = base + q;
      const int64_t length = lengthField(std::string_view(header + 4, 4));
      if (needData && size - q - 8 < length) break;
      const uint32_t loose = rawTag(header) | kLoose;
      bool candidate = false;
      for (size_t i = 0; i < looseCount; ++i) candidate |= looseTags[i] == loose;
      if (candidate) break;
      q += length + 8;
    }
    if (q >= size) break;

    const bool headerFits = size - q >= 8;
    int32_t length = 0;
    uint32_t tag = 0;
    bool dataFits = false;
    bool ninthFits = false;
    if (headerFits) {
      const std::string_view header = bytes.substr(static_cast<size_t>(q), 8);
      length = lengthField(header.substr(4));
      tag = foldTag(header);
      dataFits = size - q - 8 >= length;
      ninthFits = size - q >= 17;
    }
    for (SubrecordSearch& search : searches) {
      if (search.outcome != Outcome::Pending) continue;
      if (q >= search.bound) {
        search.outcome = Outcome::Missing;
      } else if (!headerFits || !(search.ninthByte ? ninthFits : dataFits)) {
        search.outcome = Outcome::Fails;
      } else if (tag == search.foldedTag) {
        search.outcome = Outcome::Found;
        search.offset = q;
        search.length = length;
      } else {
        continue;
      }
      --pending;
    }
    if (!headerFits) break;  // every search is answered by now
    q += int64_t{length} + 8;
  }
  for (SubrecordSearch& search : searches) {
    if (search.outcome == Outcome::Pending) search.outcome = Outcome::Missing;
  }
}

SubrecordCell cellOf(std::string_view bytes, const SubrecordSearch& search) {
  if (search.outcome != SubrecordSearch::Outcome::Found) return {};
  return {bytes.substr(static_cast<size_t>(search.offset) + 8, static_cast<size_t>(search.length)),
          search.offset, int64_t{search.length} + 8};
}

}  // namespace qs
