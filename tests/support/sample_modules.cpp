/*
 * Builds small plugin files in memory from a few book descriptions and writes them to a folder
 * under fixed names. Each file is a header record, its books in the order given and a closing MISC
 * record, so a reader also meets a record that is not a book.
 */
#include "support/sample_modules.h"

#include <utility>

#include "support/wine_prefix.h"  // writeFileAt

namespace qs::test {

std::string sampleModule(const std::vector<Book>& books) {
  std::string bytes = headerRecord("sample");
  for (const Book& book : books) bytes += bookRecord(book);
  bytes += record("MISC", subrecord("NAME", z("misc_quill")));
  return bytes;
}

Book sampleBook(std::string id, std::string model, std::string name, bool scripted) {
  Book b;
  b.id = std::move(id);
  b.model = std::move(model);
  b.name = std::move(name);
  // Without `scripted` the field keeps whatever Book starts with.
  if (scripted) b.script = "qs_sample_script";
  return b;
}

std::vector<std::filesystem::path> writeSampleModules(const std::filesystem::path& dir) {
  // The order here is the order of the returned paths. Only the Vivec book carries a script.
  const std::vector<std::pair<const char*, std::string>> samples = {
      {"Balmora Library.esp",
       sampleModule(
           {sampleBook("bk_balmora_01", "m\\Text_Octavo_01.nif", "Guide to Balmora", false),
            sampleBook("bk_balmora_02", "m\\Text_Folio_02.nif", "The Real Barenziah", false)})},
      {"Vivec Scriptorium.esp",
       sampleModule({sampleBook("bk_vivec_01", "m\\Text_Quarto_01.nif", "Sermons", true)})},
      {"Sadrith Mora Books.esp",
       sampleModule({sampleBook("bk_sadrith_01", "m\\Text_Scroll_01.nif", "A Scroll", false)})},
      {"Quicksave.ess",
       sampleModule({sampleBook("bk_save_01", "m\\Text_Parchment_01.nif", "Notes", false)})},
  };
  std::vector<std::filesystem::path> paths;
  for (const auto& [name, bytes] : samples) {
    paths.push_back(dir / name);
    // Makes `dir` as well if it is not there yet, and throws when a file cannot be written, so
    // returned paths name files that were written.
    writeFileAt(paths.back(), bytes);
  }
  return paths;
}

}  // namespace qs::test
