/*
 * Builds one reference file and a table of modules whose expected answers follow from it. A
 * RawBook left as it is has a listed model and no script, so it needs a patch; a case changes the
 * part it is about and wraps the result through book and module. Subrecord data is given raw,
 * because many cases turn on whether a terminating zero, or bytes after it, are there.
 */
#include "support/patch_cases.h"

#include <optional>

#include "support/module_writer.h"

namespace qs::test {

namespace {

const std::string kOctavo = z("m\\Text_Octavo_01.nif");
const std::string kFolio = z("m\\Text_Folio_01.nif");

// Only the script gets its zero here; the model and ID go in as given, so an entry can lack one.
std::string refEntry(std::string_view model, std::string_view script, std::string_view id) {
  return subrecord("MODL", model) + subrecord("SCRI", z(script)) + subrecord("NAME", id);
}

// A book given by its raw subrecord data: nullopt leaves the subrecord out.
struct RawBook {
  std::optional<std::string> id = z("book_id");
  std::optional<std::string> model = kOctavo;
  std::optional<std::string> script;
  // Taking an optional lets a case pass nullopt to drop the subrecord. Returning *this lets calls
  // chain on a temporary, which lives until the whole expression, book() included, is done.
  RawBook& withId(std::optional<std::string> value) {
    id = std::move(value);
    return *this;
  }
  RawBook& withModel(std::optional<std::string> value) {
    model = std::move(value);
    return *this;
  }
  RawBook& withScript(std::optional<std::string> value) {
    script = std::move(value);
    return *this;
  }
};

std::string bkdt() {
  return le32(1) + le32(10) + le32(0) + le32(0xFFFFFFFF) + le32(0);
}

std::string bookBody(const RawBook& book) {
  std::string body;
  if (book.id) body += subrecord("NAME", *book.id);
  if (book.model) body += subrecord("MODL", *book.model);
  body += subrecord("FNAM", z("A Book")) + subrecord("BKDT", bkdt());
  if (book.script) body += subrecord("SCRI", *book.script);
  return body + subrecord("TEXT", "Text of the book.");
}

std::string book(const RawBook& raw) {
  return record("BOOK", bookBody(raw));
}

std::string module(std::initializer_list<std::string> records) {
  std::string bytes = headerRecord();
  for (const std::string& r : records) bytes += r;
  return bytes;
}

// Carries a listed model in a record that is not a BOOK, so a check that ignored the record tag
// would wrongly answer true.
std::string otherRecord() {
  return record("MISC", subrecord("NAME", z("misc_id")) + subrecord("MODL", kOctavo));
}

}  // namespace

std::string patchCaseReference() {
  // The explicit 7 in the last ID keeps the bytes after the zero: 2 + 1 + 4. A plain literal would
  // stop at "id".
  return leadingBlock() + refEntry(kOctavo, "QS_Octavo", "") +
         refEntry(kFolio, "QS_Folio", z("bk_named")) + refEntry("", "QS_NoModel", "") +
         refEntry(z("m\\Caf\xE9.nif"), "QS_Cafe", "") +
         refEntry("m\\Text_Plain.nif", "QS_Plain", "") +
         refEntry(z("m\\Text_Quarto_01.nif"), "QS_Quarto", std::string("id\0tail", 7));
}

std::vector<PatchCase> patchCases() {
  // A script that no reference entry names: a book with a script of its own needs no patch,
  // whichever script it is.
  const std::string withScript = z("Some_Other_Script");
  // A book whose last subrecord, TEXT, claims more bytes than the file holds: its row
  // gets NAME, MODL, FNAM and BKDT, then the search for SCRI fails on TEXT.
  const std::string cutBook = [] {
    std::string bytes = record("BOOK", bookBody(RawBook()));
    // TEXT held 17 bytes and its length still says so, but 12 are left; the record's length is 5
    // too high as well.
    return bytes.substr(0, bytes.size() - 5);
  }();
  std::string scriptWithoutData =
      record("BOOK", subrecord("NAME", z("b")) + subrecord("MODL", kOctavo) +
                         subrecord("SCRI", "") + subrecord("TEXT", "t"));
  // Here the empty SCRI ends both the record and the module, so a search meets the end of the file
  // right after its 8 bytes.
  std::string scriptLastWithoutData = record(
      "BOOK", subrecord("NAME", z("b")) + subrecord("MODL", kOctavo) + subrecord("SCRI", ""));

  // Models and IDs compare with their zeros: the Octavo name without one misses its entry, while
  // the Text_Plain entry matches only without. Case folds for plain letters, but \xC9 does not
  // match \xE9. One book that needs a script is enough for true: in one_book_of_several the first
  // has a script, the second has an ID that the Folio entry does not take, and the last matches
  // Octavo. A cut book alone gives false, yet it does not undo the true of a whole book before it.
  return {
      {"empty.esp", "", false},
      {"no_books.esp", module({otherRecord()}), false},
      {"book_needs_script.esp", module({book(RawBook())}), true},
      {"save_needs_script.ess", module({otherRecord(), book(RawBook()), otherRecord()}), true},
      {"book_has_other_script.esp", module({book(RawBook().withScript(withScript))}), false},
      {"every_book_has_a_script.esp",
       module({book(RawBook().withScript(withScript)),
               book(RawBook().withId(z("bk_named")).withModel(kFolio).withScript(z("QS_Folio")))}),
       false},
      {"unlisted_model.esp", module({book(RawBook().withModel(z("m\\Text_Unknown.nif")))}), false},
      {"model_case_folds.esp", module({book(RawBook().withModel(z("M\\TEXT_octavo_01.NIF")))}),
       true},
      {"accented_model_exact.esp", module({book(RawBook().withModel(z("m\\Caf\xE9.nif")))}), true},
      {"accented_model_case_differs.esp", module({book(RawBook().withModel(z("m\\Caf\xC9.nif")))}),
       false},
      {"named_id_matches.esp", module({book(RawBook().withId(z("bk_named")).withModel(kFolio))}),
       true},
      {"named_id_case_folds.esp", module({book(RawBook().withId(z("BK_Named")).withModel(kFolio))}),
       true},
      {"named_id_other_id.esp", module({book(RawBook().withId(z("bk_other")).withModel(kFolio))}),
       false},
      {"named_id_book_without_id.esp",
       module({book(RawBook().withId(std::nullopt).withModel(kFolio))}), false},
      {"every_id_book_without_id.esp", module({book(RawBook().withId(std::nullopt))}), true},
      {"book_without_model.esp", module({book(RawBook().withModel(std::nullopt))}), true},
      {"book_without_model_scripted.esp",
       module({book(RawBook().withModel(std::nullopt).withScript(withScript))}), false},
      {"model_lacks_zero.esp", module({book(RawBook().withModel("m\\Text_Octavo_01.nif"))}), false},
      {"model_extra_zero.esp", module({book(RawBook().withModel(z("m\\Text_Plain.nif")))}), false},
      {"model_without_zero.esp", module({book(RawBook().withModel("m\\Text_Plain.nif"))}), true},
      {"bytes_after_zero_count.esp", module({book(RawBook().withModel(kOctavo + "junk"))}), false},
      {"id_bytes_after_zero_match.esp",
       module({book(
           RawBook().withId(std::string("id\0tail", 7)).withModel(z("m\\Text_Quarto_01.nif")))}),
       true},
      {"id_before_zero_only.esp",
       module({book(RawBook().withId(z("id")).withModel(z("m\\Text_Quarto_01.nif")))}), false},
      {"one_book_of_several.esp",
       module({book(RawBook().withScript(withScript)),
               book(RawBook().withId(z("bk_other")).withModel(kFolio)), otherRecord(),
               book(RawBook().withId(z("plain")))}),
       true},
      {"lower_case_book_tag.esp", module({record("book", bookBody(RawBook()))}), false},
      // An SCRI without data is no script, wherever it stands.
      {"script_without_data.esp", module({scriptWithoutData}), true},
      {"script_last_without_data.esp", module({scriptLastWithoutData}), true},
      {"cut_book_holds_model_and_id.esp", headerRecord() + cutBook, false},
      {"cut_after_whole_book.esp", module({book(RawBook())}) + cutBook, true},
      {"header_cut_short.esp", module({book(RawBook())}) + "BOOK", true},
  };
}

}  // namespace qs::test
