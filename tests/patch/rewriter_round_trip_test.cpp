// Generated modules patched and read back: the result indexes completely, no book that
// could get a script lacks one, every non-book record is kept byte for byte, and every
// book keeps its subrecords (as a multiset) plus the script it gained.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "module/record_access.h"
#include "patch/patch_check.h"
#include "rewrite_fixture.h"

namespace qs::test {
namespace {

// Records as this test reads them, independently of the module index.
struct Parsed {
  std::string tag;
  std::string bytes;                    // the whole record
  std::vector<std::string> subrecords;  // when they tile the record
  // Becomes false when a subrecord runs past the record or too few bytes are left for another. The
  // subrecords read up to there stay in the list, so check this before relying on them.
  bool tiles = true;
};

// Reads the first three bytes, lowest first, and leaves the fourth out: 34 12 01 in hex gives
// 0x11234, or 70,196. The casts to uint8_t keep bytes from 0x80 up from turning negative where
// char is signed.
uint32_t length24(std::string_view four) {
  return static_cast<uint8_t>(four[0]) | static_cast<uint8_t>(four[1]) << 8 |
         static_cast<uint8_t>(four[2]) << 16;
}

std::vector<Parsed> parse(const std::string& file) {
  std::vector<Parsed> records;
  size_t p = 0;
  while (p < file.size()) {
    if (file.size() - p < 16) ADD_FAILURE() << "a record header is cut at " << p;
    // A record is 16 bytes of header, with its length at offset 4, and then as many bytes of body
    // as that length says.
    const size_t end = p + 16 + length24(std::string_view(file).substr(p + 4, 4));
    if (end > file.size()) ADD_FAILURE() << "a record runs past the end at " << p;
    Parsed& record = records.emplace_back();
    record.tag = file.substr(p, 4);
    record.bytes = file.substr(p, end - p);
    for (size_t q = p + 16; q < end;) {
      // Fewer than 8 bytes cannot hold a subrecord header, so the length is not read and end + 1
      // stands in for a place past the record. The check below then treats a short rest like an
      // overrun.
      const size_t next = end - q < 8 ? end + 1 : q + 8 + length24(file.substr(q + 4, 4));
      if (next > end) {
        record.tiles = false;
        break;
      }
      record.subrecords.push_back(file.substr(q, next - q));
      q = next;
    }
    // Goes on by the record's own length, so a book that does not tile has no effect on the
    // records after it.
    p = end;
  }
  return records;
}

struct GeneratedBook {
  std::string id;
  std::optional<std::string> gains;  // the script it must gain
  int emptyScripts = 0;              // SCRI without data, which a book that gains a script loses
  bool cannotGain = false;           // needs a script, but does not tile
};

struct Generated {
  std::string module;
  // Each entry belongs to the BOOK record at the same position among the books, which is how the
  // test pairs them up.
  std::vector<GeneratedBook> books;  // in file order
};

// The entry for folio_1 stands before the general one for the same model, so that book gets the
// named script and other folios the general one. The quarto model has a named entry alone, so a
// quarto with another ID gains nothing.
const std::vector<RefEntry> kEntries = {
    {"m\\octavo.nif", "qs_octavo", ""},
    {"m\\folio.nif", "qs_folio_named", "folio_1"},
    {"m\\folio.nif", "qs_folio", ""},
    {"m\\quarto.nif", "qs_quarto_named", "quarto_1"},
};

// Builds a module and, alongside, what the patch must make of it. All choices come from one random
// engine in sequence, so an added or moved pick changes everything generated after it. A seed
// gives the same module again with the same toolchain, as the standard leaves the exact results of
// uniform_int_distribution to the library.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  Generated module() {
    Generated out;
    out.module = headerRecord("gen");
    const int records = pick(5, 60);
    for (int r = 0; r < records; ++r) {
      // One record in three, on average, is not a book, so books and others are mixed and the
      // rewrite has to sort them apart.
      if (pick(0, 2) == 0) {
        out.module += other(r);
      } else {
        // The expectation is added first and filled in by book(). The reference stays valid
        // because book() adds nothing to the list.
        out.module += book(r, out.books.emplace_back());
      }
    }
    // A book whose last subrecord runs past its record needs bytes after it.
    out.module += other(records);
    return out;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string text() { return std::string(static_cast<size_t>(pick(0, 300)), 'a' + pick(0, 25)); }

  std::string other(int r) {
    static const char* const kTags[] = {"MISC", "WEAP", "NPC_", "SCPT", "GLOB"};
    std::string body = subrecord("NAME", z("rec_" + std::to_string(r))) + subrecord("DATA", text());
    return record(kTags[pick(0, 4)], body);
  }

  // Fills in meta as it goes: later steps take back what earlier ones promised, so the order of
  // the steps below matters.
  std::string book(int r, GeneratedBook& meta) {
    meta.id = "book_" + std::to_string(r);
    std::string model;
    const int kind = pick(0, 5);
    switch (kind) {
      case 0:
        // Written in other letter case than the entry, as is FOLIO_1 below, because matching has
        // to ignore case.
        model = "M\\Octavo.NIF";
        meta.gains = "qs_octavo";
        break;
      case 1:
        model = "m\\folio.nif";
        meta.gains = "qs_folio";
        break;
      case 2:
        model = "m\\folio.nif";
        meta.id = "FOLIO_1";
        meta.gains = "qs_folio_named";
        break;
      case 3:
        model = "m\\quarto.nif";
        break;  // its entry names another ID
      case 4:
        model = "m\\unknown.nif";
        break;
      case 5:
        model = "m\\octavo.nif";
        break;  // given its own script below
    }
    std::vector<std::string> subs = {
        subrecord("NAME", z(meta.id)), subrecord("MODL", z(model)), subrecord("FNAM", z("Title")),
        subrecord("BKDT", std::string(20, '\0')), subrecord("TEXT", text())};
    // Besides kind 5, one in ten of the others gets its own script too, even where an entry
    // matches. It goes in before the shuffle, so it may stand anywhere in the book.
    if (kind == 5 || pick(0, 9) == 0) {
      subs.push_back(subrecord("SCRI", z("own_script")));
      meta.gains.reset();
    }
    if (pick(0, 3) == 0) subs.push_back(subrecord("ITEX", z("icon.dds")));
    if (pick(0, 4) == 0) subs.push_back(subrecord("TEXT", "second text"));
    if (pick(0, 4) == 0) subs.push_back(subrecord("XTRA", text()));
    // A third of the books have their subrecords in random order, so nothing may depend on NAME or
    // MODL coming first.
    if (pick(0, 2) == 0) std::shuffle(subs.begin(), subs.end(), random_);
    // An SCRI without data, at any place: no script, wherever it stands.
    for (int k = pick(-3, 2); k > 0; --k) {
      subs.insert(subs.begin() + pick(0, static_cast<int>(subs.size())), subrecord("SCRI", ""));
      ++meta.emptyScripts;
    }
    // A single draw, so the special endings exclude each other and seven books in ten get none of
    // them.
    const int ending = pick(0, 9);
    if (ending == 0) subs.push_back(subrecord("ENAM", ""));  // a last empty one
    if (ending == 1) {
      subs.push_back(subrecord("SCRI", ""));
      ++meta.emptyScripts;
    }
    // A book that gains nothing is kept as it is, empty SCRI included, so none are to be taken off
    // its expected subrecords.
    if (!meta.gains) meta.emptyScripts = 0;
    std::string body;
    for (const std::string& s : subs) body += s;
    if (ending == 2) {
      // The last subrecord claims three bytes more than its record holds.
      body += subrecord("TEXT", "xyz", 6);
      // Has to be read before gains is reset on the next line. A book that needed no script is not
      // counted here even though it does not tile.
      meta.cannotGain = meta.gains.has_value();
      meta.gains.reset();
      meta.emptyScripts = 0;
    }
    return record("BOOK", body);
  }

  std::mt19937 random_;
};

// Asks whether some entry would give this book a script, which is enough because every entry in
// kEntries has one. The terminating zero is part of the stored data, hence z() around the entry's
// texts, and an empty ID fits any book.
bool matchesScriptedEntry(const ModuleIndex& index, const BookRow& book) {
  for (const RefEntry& entry : kEntries) {
    if (sameText(index.field(book, kMODL).data, z(entry.model)) &&
        (entry.id.empty() || sameText(index.field(book, kNAME).data, z(entry.id)))) {
      return true;
    }
  }
  return false;
}

// Turns two lists into a comparison of multisets, in which duplicates count but order does not.
std::vector<std::string> sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

TEST(RewriterRoundTrip, GeneratedModulesKeepEverythingAndGainTheirScripts) {
  int patched = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Generated generated = Generator(seed).module();
    Rewrite rewrite(generated.module, kEntries);
    const PatchOutcome outcome = rewrite.run();
    const bool anyGains = std::any_of(generated.books.begin(), generated.books.end(),
                                      [](const GeneratedBook& b) { return b.gains.has_value(); });
    // This includes modules whose only needy books do not tile, as their gains were taken back.
    if (!anyGains) {
      EXPECT_EQ(outcome.refusal, Refusal::kNothingToAdd);
      EXPECT_EQ(rewrite.module(), generated.module);
      continue;
    }
    ASSERT_EQ(outcome.result, PatchResult::kRewritten) << outcome.detail;
    ++patched;

    const std::vector<Parsed> before = parse(generated.module);
    const std::vector<Parsed> after = parse(rewrite.module());
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(after[0].bytes.substr(0, 4), "TES3");
    // The 16 header bytes are left out because the record's length grows with the leading block.
    // The block goes after everything the header already held.
    EXPECT_EQ(after[0].bytes.substr(16), before[0].bytes.substr(16) + leadingBlock());

    // The patched module has the header first, then all books, then all other records, each group
    // in its old order. A file of header, misc A, book B, misc C and book D becomes header, B, D,
    // A, C.
    std::vector<const Parsed*> books;
    std::vector<const Parsed*> others;
    for (size_t r = 1; r < before.size(); ++r) {
      (before[r].tag == "BOOK" ? books : others).push_back(&before[r]);
    }
    ASSERT_EQ(books.size(), generated.books.size());
    for (size_t b = 0; b < books.size(); ++b) {
      const Parsed& in = *books[b];
      const Parsed& out = after[1 + b];
      const GeneratedBook& meta = generated.books[b];
      SCOPED_TRACE(meta.id);
      ASSERT_EQ(out.tag, "BOOK");
      // Without reliable subrecord borders there is no place to put a script, so such a book has
      // to come through unchanged.
      if (!in.tiles) {
        EXPECT_EQ(out.bytes, in.bytes);
        continue;
      }
      ASSERT_TRUE(out.tiles);
      std::vector<std::string> expected = in.subrecords;
      // One empty SCRI is taken out per turn, so a book that had two must have lost both.
      for (int k = 0; k < meta.emptyScripts; ++k) {
        expected.erase(std::find(expected.begin(), expected.end(), subrecord("SCRI", "")));
      }
      if (meta.gains) expected.push_back(subrecord("SCRI", z(*meta.gains)));
      // Where in the book the new script stands is left open here. That it is found there is
      // checked below by reading the module back.
      EXPECT_EQ(sorted(out.subrecords), sorted(expected));
      // The second half of the record header, after tag and length, must survive even where the
      // length has changed.
      EXPECT_EQ(out.bytes.substr(8, 8), in.bytes.substr(8, 8));
    }
    for (size_t o = 0; o < others.size(); ++o) {
      // In the example above, C is others[1] and stands at 1 + 2 + 1 = 4.
      EXPECT_EQ(after[1 + books.size() + o].bytes, others[o]->bytes);
    }

    // Read back as the program reads it.
    ReadStream stream = ReadStream::fromBytes(rewrite.module());
    ModuleIndex index;
    ReportList lvdisplay = makeBookDisplayList();
    WalkObserver quiet;
    Loadsource(stream, index, lvdisplay, quiet);
    EXPECT_TRUE(index.readToEnd());
    const bool someCannotGain = std::any_of(generated.books.begin(), generated.books.end(),
                                            [](const GeneratedBook& b) { return b.cannotGain; });
    // A second patch would still be wanted just where a book matches an entry but does not tile.
    // If this were true for other modules, patching would never come to rest.
    EXPECT_EQ(needsPatch(index, rewrite.lvref), someCannotGain);
    ASSERT_EQ(index.lvdata.size(), generated.books.size());
    for (size_t b = 0; b < index.lvdata.size(); ++b) {
      const BookRow& row = index.lvdata[b];
      // Works out the same answer book by book from the index, without asking the planner, so a
      // wrong needsPatch cannot hide behind itself.
      const bool lacksScript =
          !index.field(row, kSCRI).present() && matchesScriptedEntry(index, row);
      EXPECT_EQ(lacksScript, generated.books[b].cannotGain) << generated.books[b].id;
    }
  }
  // Keeps the test from passing on seeds that mostly have nothing to patch.
  EXPECT_GT(patched, 200);
}

// What a plan says, or the error it ends in.
std::string planned(const ModuleIndex& index, const RefTable& lvref, size_t books, size_t records) {
  PatchPlan plan;
  try {
    plan = planPatchInParts(index, lvref, books, records);
  } catch (const PatchError& error) {
    return std::string("error: ") + error.what();
  }
  std::string text = "refusal " + std::to_string(static_cast<int>(plan.refusal)) + ", size " +
                     std::to_string(plan.outputSize) + ", gaining " +
                     std::to_string(plan.booksGaining) + "\n";
  for (const Piece& piece : plan.pieces) {
    text += std::to_string(static_cast<int>(piece.from)) + " " + std::to_string(piece.offset) +
            " " + std::to_string(piece.size) + " " + std::to_string(piece.value) + "\n";
  }
  for (const BookPlan& book : plan.books) {
    text += "book " + std::to_string(book.row) + " " +
            std::to_string(static_cast<int>(book.outcome)) + " " +
            std::to_string(book.script == nullptr ? -1 : book.script - lvref.rows.data()) + "\n";
  }
  return text;
}

TEST(RewriterRoundTrip, APlanMadeInPartsIsThePlanMadeWhole) {
  // Larger than any count of books or records, so everything falls into one part, and that plan is
  // the standard for the others.
  const size_t whole = std::numeric_limits<size_t>::max();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::string module = Generator(seed).module().module;
    // From 4 MiB on the parts go to the helpers: a large record after the others.
    if (seed % 10 == 0) module += record("MISC", subrecord("DATA", std::string(5 << 20, 'x')));
    Rewrite rewrite(module, kEntries);
    rewrite.reindex(rewrite.disk);
    const std::string expected = planned(rewrite.index, rewrite.lvref, whole, whole);
    // With parts of one, every book and record is a border. The other two pairs place the borders
    // differently for books and records: seven books in parts of three make 3, 3 and 1, so an
    // incomplete last part occurs too.
    for (const auto& [books, records] : {std::pair<size_t, size_t>{1, 1}, {2, 3}, {3, 2}}) {
      EXPECT_EQ(planned(rewrite.index, rewrite.lvref, books, records), expected)
          << books << " books, " << records << " records a part";
    }
  }
}

}  // namespace
}  // namespace qs::test
