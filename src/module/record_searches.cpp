#include "module/record_searches.h"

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

}  // namespace

SubrecordSearch::SubrecordSearch(std::string_view tag, int64_t bound, bool ninthByte)
    : foldedTag(foldTag(tag)), bound(bound), ninthByte(ninthByte) {}

void answerSearches(const ReadStream& stream, int64_t start, std::span<SubrecordSearch> searches) {
  using Outcome = SubrecordSearch::Outcome;
  const std::string_view bytes = stream.bytes();
  const auto size = static_cast<int64_t>(bytes.size());
  size_t pending = searches.size();
  for (SubrecordSearch& search : searches) search.outcome = Outcome::Pending;

  int64_t q = start;
  while (pending > 0 && q < size) {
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

SubrecordCell cellOf(const ReadStream& stream, const SubrecordSearch& search) {
  if (search.outcome != SubrecordSearch::Outcome::Found) return {};
  return {stream.bytes().substr(static_cast<size_t>(search.offset) + 8,
                                static_cast<size_t>(search.length)),
          search.offset, int64_t{search.length} + 8};
}

}  // namespace qs
