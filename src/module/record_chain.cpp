#include "module/record_chain.h"

#include <algorithm>
#include <array>
#include <memory>

#include "module/header_step.h"
#include "module/in_order_work.h"

namespace qs {

namespace {

// How many records in a row a guessed start must lead through, each with a tag of
// capitals, digits and underscores, before a helper follows the chain from it. Only speed
// depends on it: text and subrecords rarely pass, and a start that does costs a detour.
constexpr int kPlausibleRecords = 4;

// A piece with no plausible start this far in most likely lies inside one long record,
// which the chain passes in a single step: it is left empty rather than searched through.
constexpr int64_t kFarthestGuess = int64_t{256} << 10;

// Pieces whose chains one thread follows side by side (see followGroup).
constexpr size_t kInterleaved = 8;

// How many records of each of its pieces the calling thread follows between two calls of
// its callback: about a millisecond's worth.
constexpr uint64_t kStepsBetweenCalls = 1024;

const std::function<void()> kNothing;

constexpr std::array<bool, 256> tagBytes() {
  std::array<bool, 256> tag{};
  for (int c = 'A'; c <= 'Z'; ++c) tag[c] = true;
  for (int c = '0'; c <= '9'; ++c) tag[c] = true;
  tag['_'] = true;
  return tag;
}
constexpr std::array<bool, 256> kTagByte = tagBytes();

bool looksLikeRecordTag(std::string_view tag) {
  return std::all_of(tag.begin(), tag.end(),
                     [](char c) { return kTagByte[static_cast<uint8_t>(c)]; });
}

class ChainFinder {
 public:
  ChainFinder(std::string_view bytes, size_t pieceBytes)
      : bytes_(bytes),
        size_(static_cast<int64_t>(bytes.size())),
        pieceBytes_(static_cast<int64_t>(std::max<size_t>(pieceBytes, 1))),
        pieceCount_(static_cast<size_t>((size_ + pieceBytes_ - 1) / pieceBytes_)),
        groupCount_((pieceCount_ + kInterleaved - 1) / kInterleaved),
        pieces_(std::make_unique<Piece[]>(pieceCount_)) {}

  RecordChain run(const std::function<void()>& meanwhile) {
    RecordChain chain;
    // As many places as a file of empty records holds, up to 64 MiB of them: only the
    // part the chain fills is touched, and it grows without copies. In small pages, which
    // are touched one at a time, where a large one would be cleared whole for a few
    // places. The cap keeps a system that commits what is reserved (Windows) from being
    // asked for half the module's size up front.
    constexpr size_t kMostReserved = size_t{8} << 20;
    chain.places.reserve(
        std::min(static_cast<size_t>(size_ / kRecordHeaderSize) + 1, kMostReserved));
    // A group the calling thread follows itself takes tens of milliseconds in a module of
    // small records: the caller's callback runs inside it too.
    InOrderWork work(groupCount_, [this, &meanwhile](size_t group, bool onCaller) {
      followGroup(group, onCaller ? meanwhile : kNothing);
    });
    int64_t p = 0;
    size_t lastPiece = SIZE_MAX;
    while (p < size_) {
      const RecordStep record = recordAt(bytes_, p);
      if (!record.read()) {
        chain.cut = true;
        break;
      }
      const auto number = static_cast<size_t>(p / pieceBytes_);
      if (meanwhile && number != lastPiece) {
        lastPiece = number;
        meanwhile();
      }
      // The chain is past the pieces before (a long record may leap over several).
      work.passTo(number / kInterleaved);
      work.await(number / kInterleaved);
      Piece& piece = pieces_[number];
      const auto landed = std::lower_bound(
          piece.places.begin(), piece.places.end(), p,
          [](const RecordPlace& place, int64_t offset) { return place.offset < offset; });
      if (landed != piece.places.end() && landed->offset == p) {
        chain.places.insert(chain.places.end(), landed, piece.places.end());
        p = piece.exit;
        piece.places = {};
      } else {
        const RecordPlace place = placeOf(record);
        chain.places.push_back(place);
        p = place.next();
      }
    }
    return chain;
  }

 private:
  struct Piece {
    std::vector<RecordPlace> places;  // the chain from the guess, while inside the piece
    int64_t exit = 0;                 // where that chain leaves it
  };

  // The place of a record whose tag and length were read.
  static RecordPlace placeOf(const RecordStep& record) {
    const bool book = record.tag() == "BOOK";
    return {static_cast<uint32_t>(record.at),
            static_cast<uint32_t>(record.length) | (book ? RecordPlace::kBookMark : 0u)};
  }

  bool plausibleStart(int64_t p) const {
    for (int k = 0; k < kPlausibleRecords; ++k) {
      if (p == size_) return k > 0;
      const RecordStep record = recordAt(bytes_, p);
      if (!record.reaches(kRecordHeaderSize, size_) || !looksLikeRecordTag(record.tag())) {
        return false;
      }
      p = record.next();
    }
    return true;
  }

  // Where the chain from a guess starts in piece `number`: the first piece starts where
  // the chain does; the others where four bytes in a row could be a tag and the chain from
  // them looks right. A candidate's last byte is looked at first, so that data without
  // tag bytes is passed four bytes at a time. The piece's end when there is none.
  int64_t guessIn(size_t number) const {
    const int64_t start = static_cast<int64_t>(number) * pieceBytes_;
    const int64_t end = std::min(size_, start + pieceBytes_);
    if (number == 0) return start;
    const int64_t lastGuess = std::min(end, start + kFarthestGuess);
    int64_t p = start;
    while (p < lastGuess) {
      int64_t k = 3;
      while (k >= 0 && p + k < size_ &&
             kTagByte[static_cast<uint8_t>(bytes_[static_cast<size_t>(p + k)])])
        --k;
      if (k >= 0) {
        p += k + 1;
      } else if (plausibleStart(p)) {
        return p;
      } else {
        ++p;
      }
    }
    return end;
  }

  // Follows the chains of a group of pieces a record at a time each in turn: each read of
  // a record's header waits on memory, and those of different pieces do not wait on each
  // other, so the processor has them under way together where one chain would have one.
  // `between` runs every kStepsBetweenCalls steps.
  void followGroup(size_t group, const std::function<void()>& between) {
    const size_t first = group * kInterleaved;
    const size_t count = std::min(kInterleaved, pieceCount_ - first);
    std::array<int64_t, kInterleaved> at{};
    std::array<int64_t, kInterleaved> end{};
    uint64_t steps = 0;
    for (size_t k = 0; k < count; ++k) {
      pieces_[first + k].places.clear();
      at[k] = guessIn(first + k);
      end[k] = std::min(size_, static_cast<int64_t>(first + k + 1) * pieceBytes_);
    }
    for (bool moved = true; moved;) {
      moved = false;
      if (between && ++steps % kStepsBetweenCalls == 0) between();
      for (size_t k = 0; k < count; ++k) {
        const int64_t p = at[k];
        if (p >= end[k]) continue;
        const RecordStep record = recordAt(bytes_, p);
        if (!record.read()) continue;
        const RecordPlace place = placeOf(record);
        pieces_[first + k].places.push_back(place);
        at[k] = place.next();
        moved = true;
      }
    }
    for (size_t k = 0; k < count; ++k) pieces_[first + k].exit = at[k];
  }

  const std::string_view bytes_;
  const int64_t size_;
  const int64_t pieceBytes_;
  const size_t pieceCount_;
  const size_t groupCount_;
  const std::unique_ptr<Piece[]> pieces_;
};

}  // namespace

RecordChain followRecordChain(std::string_view bytes, size_t pieceBytes,
                              const std::function<void()>& meanwhile) {
  return ChainFinder(bytes, pieceBytes).run(meanwhile);
}

}  // namespace qs
