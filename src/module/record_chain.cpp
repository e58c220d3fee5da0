#include "module/record_chain.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "module/header_step.h"
#include "module/in_order_work.h"
#include "platform/prefetch.h"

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

// What a visitor reads of a record first: its header and the subrecords in the first few
// cache lines, where a book has every small one.
constexpr int64_t kAheadBytes = 256;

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
  ChainFinder(std::string_view bytes, size_t pieceBytes, ChainVisitor& visitor)
      : bytes_(bytes),
        size_(static_cast<int64_t>(bytes.size())),
        pieceBytes_(static_cast<int64_t>(std::max<size_t>(pieceBytes, 1))),
        pieceCount_(static_cast<size_t>((size_ + pieceBytes_ - 1) / pieceBytes_)),
        groupCount_((pieceCount_ + kInterleaved - 1) / kInterleaved),
        pieces_(std::make_unique<Piece[]>(pieceCount_)),
        visitor_(visitor) {}

  ChainEnd run(const std::function<void()>& meanwhile) {
    ChainEnd ended;
    // A group the calling thread follows itself takes tens of milliseconds in a module of
    // small records: the caller's callback runs inside it too.
    InOrderWork work(groupCount_, [this, &meanwhile](size_t group, bool onCaller) {
      followGroup(group, onCaller ? meanwhile : kNothing);
    });
    // However the chain ends, the helpers need follow no further.
    struct Stop {
      std::atomic<bool>& stopped;
      ~Stop() { stopped.store(true, std::memory_order_relaxed); }
    } stop{stopped_};
    int64_t p = 0;
    size_t lastPiece = SIZE_MAX;
    while (p < size_) {
      const RecordStep record = recordAt(bytes_, p);
      if (!record.read()) {
        ended.cut = true;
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
        const auto from = static_cast<size_t>(landed - piece.places.begin());
        if (!visitor_.take(number, piece.places, from)) {
          ended.stopped = true;
          break;
        }
        p = piece.exit;
        piece.places = {};
      } else {
        const RecordPlace place = placeOf(record);
        if (!visitor_.takeAlone(place)) {
          ended.stopped = true;
          break;
        }
        p = place.next();
      }
    }
    return ended;
  }

 private:
  // A line each: the threads that follow neighbouring pieces do not share one.
  struct alignas(64) Piece {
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
  // A record's first bytes are asked for as the step before reaches it, and the visitor
  // reads it a round later, when they have come. `between` runs every kStepsBetweenCalls
  // steps.
  void followGroup(size_t group, const std::function<void()>& between) {
    const size_t first = group * kInterleaved;
    const size_t count = std::min(kInterleaved, pieceCount_ - first);
    std::array<int64_t, kInterleaved> at{};
    std::array<int64_t, kInterleaved> end{};
    std::array<int64_t, kInterleaved> exit{};
    uint64_t steps = 0;
    for (size_t k = 0; k < count; ++k) {
      pieces_[first + k].places.clear();
      visitor_.startPiece(first + k);
      at[k] = guessIn(first + k);
      end[k] = std::min(size_, static_cast<int64_t>(first + k + 1) * pieceBytes_);
      exit[k] = -1;
    }
    for (bool moved = true; moved;) {
      moved = false;
      if (++steps % kStepsBetweenCalls == 0) {
        if (between) between();
        if (stopped_.load(std::memory_order_relaxed)) break;
      }
      for (size_t k = 0; k < count; ++k) {
        const int64_t p = at[k];
        if (p >= end[k]) continue;
        const RecordStep record = recordAt(bytes_, p);
        if (!record.read()) continue;
        const RecordPlace place = placeOf(record);
        pieces_[first + k].places.push_back(place);
        const int64_t next = place.next();
        if (next < size_) prefetchBytes(bytes_.data() + next, std::min(kAheadBytes, size_ - next));
        at[k] = next;
        if (!visitor_.visit(first + k, place)) {
          // Where the chain would go on, should the caller go past the visitor's stop.
          exit[k] = next;
          at[k] = end[k];
        }
        moved = true;
      }
    }
    for (size_t k = 0; k < count; ++k) pieces_[first + k].exit = exit[k] >= 0 ? exit[k] : at[k];
  }

  const std::string_view bytes_;
  const int64_t size_;
  const int64_t pieceBytes_;
  const size_t pieceCount_;
  const size_t groupCount_;
  const std::unique_ptr<Piece[]> pieces_;
  ChainVisitor& visitor_;
  std::atomic<bool> stopped_{false};
};

// Gathers the places.
class PlaceList final : public ChainVisitor {
 public:
  explicit PlaceList(RecordChain& chain) : chain_(chain) {}
  void startPiece(size_t) override {}
  bool visit(size_t, const RecordPlace&) override { return true; }
  bool take(size_t, std::span<const RecordPlace> places, size_t from) override {
    chain_.places.insert(chain_.places.end(), places.begin() + static_cast<ptrdiff_t>(from),
                         places.end());
    return true;
  }
  bool takeAlone(const RecordPlace& place) override {
    chain_.places.push_back(place);
    return true;
  }

 private:
  RecordChain& chain_;
};

}  // namespace

ChainEnd followChain(std::string_view bytes, size_t pieceBytes, ChainVisitor& visitor,
                     const std::function<void()>& meanwhile) {
  return ChainFinder(bytes, pieceBytes, visitor).run(meanwhile);
}

RecordChain followRecordChain(std::string_view bytes, size_t pieceBytes,
                              const std::function<void()>& meanwhile) {
  RecordChain chain;
  // As many places as a file of empty records holds, up to 64 MiB of them: only the part
  // the chain fills is touched, and it grows without copies. In small pages, which are
  // touched one at a time, where a large one would be cleared whole for a few places. The
  // cap keeps a system that commits what is reserved (Windows) from being asked for half
  // the module's size up front.
  constexpr size_t kMostReserved = size_t{8} << 20;
  chain.places.reserve(std::min(bytes.size() / kRecordHeaderSize + 1, kMostReserved));
  PlaceList list(chain);
  chain.cut = followChain(bytes, pieceBytes, list, meanwhile).cut;
  return chain;
}

}  // namespace qs
