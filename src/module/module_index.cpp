#include "module/module_index.h"

#include "module/header_step.h"
#include "module/record_rows.h"
#include "module/split_walk.h"
#include "platform/prefetch.h"

namespace qs {

namespace {

void walkInTurn(const ReadStream& stream, int64_t& p, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer) {
  const std::string_view bytes = stream.bytes();
  while (p < stream.size()) {
    const RecordStep record = recordAt(bytes, p);
    if (!record.read()) throw WalkEnded{};
    const std::string_view t = record.tag();
    const int64_t L = record.length;
    const int64_t next = record.next();
    // The next record's header is a cache miss away; ask for it while this one is read.
    if (next < stream.size()) prefetchBytes(bytes.data() + next, 1);
    RowState state;
    if (t == "BOOK") {
      BookRow& row = index.lvdata.emplace_back();
      state = fillBookRow(bytes, p, L, row, index.lvdata.store());
      // Added with the book row, left empty when that is cut short.
      const auto addDisplay = [&] {
        lvdisplay.addBookRow(static_cast<uint32_t>(index.lvdata.size() - 1),
                             ReportList::sortLeadOf(index.field(row, kFNAM).data));
      };
      if (index.booksOnly) {
        if (state == RowState::None) index.lvdata.pop_back();
      } else if (!settleRow(state, true, lvdisplay, addDisplay)) {
        index.lvdata.pop_back();
      }
    } else if (index.booksOnly) {
      SourceRow unkept;
      state = fillSourceRow(bytes, p, t, L, unkept);
    } else {
      SourceRow& row = index.lvsource.emplace_back();
      state = fillSourceRow(bytes, p, t, L, row);
      if (!settleRow(state, false, lvdisplay, [] {})) index.lvsource.pop_back();
    }
    if (state != RowState::Whole) throw WalkEnded{};
    p = next;
    observer.setProgressPosition(p);
    observer.Antifreeze();
  }
}

}  // namespace

ReportList makeBookDisplayList() {
  return ReportList({"Name", "Model", "Script"}, true);
}

void Loadsource(ReadStream& ModuleStream, ModuleIndex& index, ReportList& lvdisplay,
                WalkObserver& observer, const WalkSplit& split) {
  index.clear();
  lvdisplay.clear();
  observer.disableButtons();
  const int64_t size = ModuleStream.size();
  observer.setProgressMax(size);
  observer.setProgressPosition(0);

  index.bytes = ModuleStream.buffer();
  index.fileSize = size;
  lvdisplay.keep(ModuleStream.buffer());
  lvdisplay.showBooks(index.lvdata.shared(), ModuleStream.buffer());

  int64_t p = 0;
  try {
    // Record places are held in 32 bits, as the format's offsets are. Found in pieces, the
    // record chain lets the records' reads be under way many at a time, with helpers or
    // without; a small module is walked in turn, which starts no helper.
    const bool large = size >= split.minBytes && size < kMaxStreamSize;
    if (large) {
      walkSplit(ModuleStream.bytes(), split, p, index, lvdisplay, observer);
    } else {
      walkInTurn(ModuleStream, p, index, lvdisplay, observer);
    }
  } catch (const WalkEnded&) {
    index.walkFailed = true;
    ModuleStream.close();
  }
  index.walkEnd = p;
}

}  // namespace qs
