#include "module/record_searches.h"

#include <algorithm>
#include <array>
#include <bit>

#include "module/header_step.h"
#include "platform/ascii.h"

namespace qs {

namespace {

using Outcome = SubrecordSearch::Outcome;

// Searches answered from one pass by tag comparisons alone; the records' have 2 and 10.
constexpr size_t kMostFast = 16;

constexpr bool foldsAsLowerAscii() {
  const auto lowered = [](uint32_t byte) {
    return static_cast<uint32_t>(static_cast<uint8_t>(lowerAscii(static_cast<char>(byte))));
  };
  for (uint32_t b = 0; b < 256; ++b) {
    const std::array<uint32_t, 4> bytes = {b, 255 - b, (b + 85) & 255, (b * 7) & 255};
    uint32_t word = 0;
    uint32_t expected = 0;
    for (size_t i = 0; i < 4; ++i) {
      word |= bytes[i] << (8 * i);
      expected |= lowered(bytes[i]) << (8 * i);
    }
    if (foldWord(word) != expected) return false;
  }
  return true;
}
static_assert(foldsAsLowerAscii());

// The subrecord header at q as the searches read it.
struct HeaderRead {
  SubrecordStep step;
  uint32_t tag = 0;
  bool dataFits = false;
  bool ninthFits = false;

  HeaderRead(std::string_view bytes, int64_t q)
      : step(subrecordAt(bytes, q, static_cast<int64_t>(bytes.size()))) {
    if (!step.read()) return;
    const auto size = static_cast<int64_t>(bytes.size());
    tag = foldedTagOf(step.tag());
    dataFits = step.whole(size);
    ninthFits = step.reaches(kNinthDataByte + 1, size);
  }
};

// Whether the subrecord at q with `length` data bytes ends past the search's end.
bool runsPast(int64_t q, int32_t length, const SubrecordSearch& search) {
  return search.end - q - kSubrecordHeaderSize < length;
}

// Answers every pending search that the subrecord at q settles; returns how many it did
// or changed.
size_t answerAt(const HeaderRead& header, int64_t q, std::span<SubrecordSearch> searches) {
  size_t answered = 0;
  for (SubrecordSearch& search : searches) {
    if (search.outcome != Outcome::Pending) continue;
    const bool headerFits = header.step.read();
    const bool tagMatches = headerFits && header.tag == search.foldedTag;
    // Past an empty one of its tag, a subrecord beyond the record or the file ends the search.
    const bool stops =
        search.passedEmpty && (!header.dataFits || runsPast(q, header.step.length, search));
    if (q >= search.bound || stops) {
      search.outcome = Outcome::Missing;
    } else if (!headerFits || (!search.ninthByte && !header.dataFits) ||
               (search.ninthByte && tagMatches && !header.ninthFits)) {
      search.outcome = Outcome::Fails;
    } else if (tagMatches && !(search.passesEmpty && header.step.length == 0)) {
      search.outcome = Outcome::Found;
      search.offset = q;
      search.length = header.step.length;
    } else if (tagMatches && search.passesEmpty && !search.passedEmpty) {
      search.passedEmpty = true;  // still pending, but it now stops where others fail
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
    : foldedTag(foldedTagOf(tag)),
      bound(searchBound),
      ninthByte(readsNinthByte),
      passesEmpty(passesEmptyOnes) {}

void answerSearches(std::string_view bytes, int64_t start, std::span<SubrecordSearch> searches) {
  const auto size = static_cast<int64_t>(bytes.size());
  for (SubrecordSearch& search : searches) {
    search.outcome = Outcome::Pending;
    search.passedEmpty = false;
  }
  // The pending searches as bits, with what they have in common: a subrecord below every
  // bound whose reads all lie in the file answers only the searches for its tag.
  // Only the first searches.size() are set and read: left uncleared, as clearing them
  // costs as much as a short record's whole pass.
  std::array<uint32_t, kMostFast> tags;   // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::array<int64_t, kMostFast> bounds;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  uint32_t dataReads = 0;  // the searches that read the data of every subrecord they pass
  uint32_t stopping = 0;   // those that passed an empty one and stop at one past their end
  const bool fast = searches.size() <= kMostFast;
  uint32_t pending = 0;
  int64_t lowestBound = INT64_MAX;
  int64_t highestBound = INT64_MIN;
  int64_t lowestEnd = INT64_MAX;
  bool needData = false;
  if (fast) {
    for (size_t i = 0; i < searches.size(); ++i) {
      tags[i] = searches[i].foldedTag;
      bounds[i] = searches[i].bound;
      dataReads |= uint32_t{!searches[i].ninthByte} << i;
    }
  }
  // What the searches still pending have in common, from `pending`.
  const auto narrow = [&] {
    lowestBound = INT64_MAX;
    highestBound = INT64_MIN;
    lowestEnd = INT64_MAX;
    for (uint32_t left = pending; fast && left != 0; left &= left - 1) {
      const auto i = static_cast<size_t>(std::countr_zero(left));
      lowestBound = std::min(lowestBound, bounds[i]);
      highestBound = std::max(highestBound, bounds[i]);
      if ((stopping >> i & 1U) != 0) lowestEnd = std::min(lowestEnd, searches[i].end);
    }
    needData = (pending & dataReads) != 0;
  };
  const auto settle = [&] {
    pending = 0;
    stopping = 0;
    for (size_t i = 0; i < searches.size(); ++i) {
      pending |= uint32_t{searches[i].outcome == Outcome::Pending} << (i % kMostFast);
      stopping |= uint32_t{searches[i].passedEmpty} << (i % kMostFast);
    }
    narrow();
  };
  settle();

  int64_t q = start;
  while (pending != 0 && q < size) {
    // At or past every bound, each pending search is missing whatever lies there.
    if (fast && q >= highestBound) break;
    if (fast && q < lowestBound && fitsBefore(q, kNinthDataByte + 1, size)) {
      const SubrecordStep step = subrecordAt(bytes, q, size);
      const int32_t length = step.length;
      if ((!needData || step.whole(size)) && lowestEnd - q - kSubrecordHeaderSize >= length) {
        const uint32_t tag = foldWord(wordAt(step.header));
        uint32_t matched = 0;
        for (uint32_t left = pending; left != 0; left &= left - 1) {
          const auto i = static_cast<size_t>(std::countr_zero(left));
          matched |= uint32_t{tags[i] == tag} << i;
        }
        const uint32_t before = pending;
        const uint32_t stoppingBefore = stopping;
        for (; matched != 0; matched &= matched - 1) {
          const auto i = static_cast<size_t>(std::countr_zero(matched));
          SubrecordSearch& search = searches[i];
          if (search.passesEmpty && length == 0) {
            search.passedEmpty = true;
            stopping |= uint32_t{1} << i;
            continue;
          }
          search.outcome = Outcome::Found;
          search.offset = q;
          search.length = length;
          pending &= ~(uint32_t{1} << i);
        }
        if (pending != before || stopping != stoppingBefore) narrow();
        q = step.next();
        continue;
      }
    }
    // Near a bound or the end of the file each search takes its own answer.
    const HeaderRead header(bytes, q);
    if (answerAt(header, q, searches) > 0) settle();
    if (!header.step.read()) break;  // every search is answered by now
    q = header.step.next();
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
