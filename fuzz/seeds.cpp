// Writes a small seed corpus per fuzz target: make_fuzz_seeds OUT_FOLDER
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "reference_table.h"
#include "support/module_writer.h"
#include "support/patch_cases.h"
#include "support/random_module.h"
#include "support/wine_prefix.h"

namespace fs = std::filesystem;
using namespace qs::test;

namespace {

// Small modules that differ in record order and content: a header alone, books with and without a
// script among other records, a book ahead of the header, and a book whose SCRI has no data.
std::vector<std::string> moduleSeeds() {
  Book plain;
  Book scripted;
  scripted.script = "QS_Text_Octavo_01";
  Book scroll;
  scroll.scroll = true;
  scroll.model = "m\\Text_Scroll_01.nif";
  const std::string other =
      record("MISC", subrecord("NAME", z("misc")) + subrecord("FNAM", z("x")));
  const std::string script = record("SCPT", subrecord("SCHD", std::string(52, 'h')));
  return {
      headerRecord(),
      headerRecord() + bookRecord(plain),
      headerRecord() + other + bookRecord(plain) + script + bookRecord(scripted),
      bookRecord(scroll) + headerRecord(),
      headerRecord() + record("BOOK", subrecord("NAME", z("b")) + subrecord("SCRI", "")),
  };
}

// The odd modules the walk-equivalence tests are made of, from fixed seeds.
std::vector<std::string> randomModules(int count) {
  std::vector<std::string> modules;
  for (int seed = 1; seed <= count; ++seed) modules.push_back(RandomModule(seed).module());
  return modules;
}

// If the table can't be read the text is empty, and the parser throws for want of a master line.
std::string shippedReference() {
  std::ifstream in(QS_REFERENCE_TABLE, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return qs::data::buildReferenceFile(qs::data::parseReferenceTable(text));
}

// One entry without a book ID, which applies to every book with the model, and one tied to a
// single ID.
std::string referenceSeed() {
  return referenceFile({{"m\\Text_Octavo_01.nif", "QS_Text_Octavo_01", ""},
                        {"m\\Text_Scroll_01.nif", "QS_Text_Scroll_01", "book_id"}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds OUT_FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  // Keyed by target, which is also the folder name. Nothing is written until the whole corpus is
  // built, so an exception on the way leaves no partial output.
  std::map<std::string, std::vector<std::string>> corpus;
  corpus["index"] = moduleSeeds();
  for (const PatchCase& c : patchCases()) corpus["index"].push_back(c.module);
  for (const std::string& module : randomModules(200)) corpus["index"].push_back(module);
  corpus["reference"] = {referenceSeed(), leadingBlock(), shippedReference(), patchCaseReference()};
  // The rewrite target reads the step to fail (0: none), the module's length, the module and
  // the data file.
  const auto rewriteInput = [](char failStep, const std::string& module,
                               const std::string& reference) {
    // The order must match how the rewrite target cuts its input: byte 0, then bytes 1 to 4, then
    // the module from byte 5.
    return std::string(1, failStep) + le32(static_cast<uint32_t>(module.size())) + module +
           reference;
  };
  for (const std::string& module : moduleSeeds()) {
    corpus["rewrite"].push_back(rewriteInput(0, module, referenceSeed()));
  }
  for (const PatchCase& c : patchCases()) {
    corpus["rewrite"].push_back(rewriteInput(0, c.module, patchCaseReference()));
  }
  // The target counts these steps from the end of loading and indexing, so they fall in the
  // patching itself, at different depths.
  for (const char step : {3, 9, 17, 25}) {
    corpus["rewrite"].push_back(
        rewriteInput(step, patchCases().front().module, patchCaseReference()));
  }
  // Generated from seeds 1 to 50, so these are the same modules as the first 50 random ones given
  // to the index target.
  for (const std::string& module : randomModules(50)) {
    corpus["rewrite"].push_back(rewriteInput(0, module, referenceSeed()));
  }
  // The first text has CRLF breaks, a comment and a second section; the next has blanks inside the
  // brackets, a line without an equals sign and bare line feeds.
  corpus["settings"] = {
      "[Game Files]\r\nGameFile0=Morrowind.esm\r\nGameFile1 = My Mod.esp\r\n; "
      "note\r\n\r\n[Other]\r\n"
      "a=b\r\n",
      "[ game files ]\nx\n\tk = v = w \n"};
  corpus["settings"].emplace_back(kMorrowindIni);
  // Four backslashes in a literal are two in the file, since the registry text itself doubles them
  // in keys and paths. The second seed's path also ends in a separator.
  corpus["registry"] = {
      WinePrefix::gameKey("C:\\\\Games\\\\Morrowind"),
      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
      "[Software\\\\Wow6432Node\\\\Bethesda Softworks\\\\Morrowind] 1700000000\n"
      "#time=1d9f3b2c4a5e6f0\n\"Installed Path\"=\"C:\\\\Games\\\\Morrowind\\\\\"\n"
      "\"Other\"=dword:00000001\n"};
  for (const auto& [target, seeds] : corpus) {
    fs::create_directories(out / target);
    for (size_t i = 0; i < seeds.size(); ++i) {
      // Names run from seed-0 in each folder, so a rerun overwrites them. Binary mode keeps the
      // bytes exact where text mode would translate line feeds.
      std::ofstream file(out / target / ("seed-" + std::to_string(i)), std::ios::binary);
      file.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
  }
  return 0;
}
