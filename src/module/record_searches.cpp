#include "module/record_searches.h"

#include <algorithm>

#include "module/record_access.h"
#include "module/record_layout.h"
#include "platform/ascii.h"

namespace qs {

namespace {

using Outcome = SubrecordSearch::Outcome;

// The four tag bytes with A-Z lower-cased, as one number.
uint32_t foldTag(std::string_view fourBytes) {
  uint32_t folded = 0;
  for (size_t i = 0; i < 4; ++i) {
    folded |= uint32_t{static_cast<uint8_t>(lowerAscii(fourBytes[i]))} << (8 * i);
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

// What the searches still pending have in common: enough to pass over the subrecords that
// none of them could stop at without looking at each search.
class PendingFilter {
 public:
  explicit PendingFilter(std::span<const SubrecordSearch> searches) {
    for (const SubrecordSearch& search : searches) {
      if (search.outcome != Outcome::Pending) continue;
      lowestBound_ = std::min(lowestBound_, search.bound);
      needData_ = needData_ || !search.ninthByte;
      if (looseCount_ < std::size(looseTags_)) {
        looseTags_[looseCount_++] = search.foldedTag | kLoose;
      }
    }
  }

  // From q on, the first subrecord that a pending search may stop at: one at or past a
  // bound, one whose reads might not lie inside the file, or one whose tag may be theirs.
  int64_t skip(std::string_view bytes, int64_t q) const {
    const auto size = static_cast<int64_t>(bytes.size());
    const int64_t stop = std::min(lowestBound_, size - (kNinthDataByte + 1));
    while (q < stop) {
      const char* header = bytes.data() + q;
      const int64_t length = lengthField(std::string_view(header + 4, 4));
      if (needData_ && size - q - kSubrecordHeaderSize < length) break;
      if (mayMatch(rawTag(header) | kLoose)) break;
      q += length + kSubrecordHeaderSize;
    }
    return q;
  }

 private:
  bool mayMatch(uint32_t loose) const {
    bool candidate = false;
    for (size_t i = 0; i < looseCount_; ++i) candidate |= looseTags_[i] == loose;
    return candidate;
  }

  int64_t lowestBound_ = INT64_MAX;
  bool needData_ = false;
  uint32_t looseTags_[16] = {};
  size_t looseCount_ = 0;
};

// The subrecord header at q as the searches read it.
struct HeaderRead {
  bool headerFits = false;
  int32_t length = 0;
  uint32_t tag = 0;
  bool dataFits = false;
  bool ninthFits = false;

  HeaderRead(std::string_view bytes, int64_t q) {
    const auto size = static_cast<int64_t>(bytes.size());
    headerFits = size - q >= kTagAndLengthSize;
    if (!headerFits) return;
    const std::string_view header =
        bytes.substr(static_cast<size_t>(q), static_cast<size_t>(kTagAndLengthSize));
    length = lengthField(header.substr(4));
    tag = foldTag(header);
    dataFits = size - q - kSubrecordHeaderSize >= length;
    ninthFits = size - q >= kNinthDataByte + 1;
  }
};

// Answers every pending search that the subrecord at q settles; returns how many it did.
size_t answerAt(const HeaderRead& header, int64_t q, std::span<SubrecordSearch> searches) {
  size_t answered = 0;
  for (SubrecordSearch& search : searches) {
    if (search.outcome != Outcome::Pending) continue;
    const bool tagMatches = header.headerFits && header.tag == search.foldedTag;
    if (q >= search.bound) {
      search.outcome = Outcome::Missing;
    } else if (!header.headerFits || (!search.ninthByte && !header.dataFits) ||
               (search.ninthByte && tagMatches && !header.ninthFits)) {
      search.outcome = Outcome::Fails;
    } else if (tagMatches && !(search.passesEmpty && header.length == 0)) {
      search.outcome = Outcome::Found;
      search.offset = q;
      search.length = header.length;
    } else {
      continue;
    }
    ++answered;
  }
  return answered;
}

}  // namespace

SubrecordSearch::SubrecordSearch(std::string_view tag, int64_t searchBound, bool readsNinthByte,
                                 bool passesEmptyOnes)
    : foldedTag(foldTag(tag)),
      bound(searchBound),
      ninthByte(readsNinthByte),
      passesEmpty(passesEmptyOnes) {}

void answerSearches(std::string_view bytes, int64_t start, std::span<SubrecordSearch> searches) {
  const auto size = static_cast<int64_t>(bytes.size());
  for (SubrecordSearch& search : searches) search.outcome = Outcome::Pending;
  size_t pending = searches.size();

  int64_t q = start;
  // It depends only on which searches are pending: made again once one is answered.
  PendingFilter filter(searches);
  while (pending > 0 && q < size) {
    q = filter.skip(bytes, q);
    if (q >= size) break;
    const HeaderRead header(bytes, q);
    const size_t answered = answerAt(header, q, searches);
    if (answered > 0) {
      pending -= answered;
      filter = PendingFilter(searches);
    }
    if (!header.headerFits) break;  // every search is answered by now
    q += int64_t{header.length} + kSubrecordHeaderSize;
  }
  for (SubrecordSearch& search : searches) {
    if (search.outcome == Outcome::Pending) search.outcome = Outcome::Missing;
  }
}

SubrecordCell cellOf(std::string_view bytes, const SubrecordSearch& search) {
  if (search.outcome != Outcome::Found) return {};
  return {bytes.substr(static_cast<size_t>(search.offset + kSubrecordHeaderSize),
                       static_cast<size_t>(search.length)),
          search.offset, int64_t{search.length} + kSubrecordHeaderSize};
}

}  // namespace qs
