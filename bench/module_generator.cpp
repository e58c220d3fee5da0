/*
 * Builds synthetic modules record by record and writes them out, alone or as whole folders of
 * files. A ModuleMix sets the size, the seed and the shares; writeModule() asks a Maker for one
 * record after another until the byte count reaches the target. The Maker takes its choices from a
 * single random engine, so adding, dropping or moving one draw changes the records that follow.
 * The file writers send the stream through BlockBuffer, which must be flushed before the file is.
 * The two copy functions stand apart and differ in the size of their writes.
 */
#include "module_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/module_writer.h"

namespace qs::bench {

namespace {

using test::le32;
using test::record;
using test::subrecord;
using test::z;

// book() cuts a script's name out of these, so an entry must start with two characters to drop and
// end in a four-character extension. The array length must match the list: a spare element would
// be an empty view, on which substr(2) throws.
constexpr std::array<std::string_view, 22> kModels = {
    "m\\Text_Octavo_01.nif",    "m\\Text_Octavo_02.nif",    "m\\Text_Octavo_03.nif",
    "m\\Text_Octavo_04.nif",    "m\\Text_Octavo_05.nif",    "m\\Text_Octavo_06.nif",
    "m\\Text_Octavo_07.nif",    "m\\Text_Octavo_08.nif",    "m\\Text_Folio_01.nif",
    "m\\Text_Folio_02.nif",     "m\\Text_Folio_03.nif",     "m\\Text_Folio_04.nif",
    "m\\Text_Quarto_01.nif",    "m\\Text_Quarto_02.nif",    "m\\Text_Quarto_03.nif",
    "m\\Text_Quarto_04.nif",    "m\\Text_Parchment_01.nif", "m\\Text_Parchment_02.nif",
    "m\\Text_Scroll_01.nif",    "m\\Text_Scroll_02.nif",    "m\\Text_Note_01.nif",
    "m\\Text_Paper_Roll_01.nif"};

constexpr std::array<std::string_view, 64> kWords = {
    "the",       "of",        "and",       "ancient",     "Dwemer",    "ash",       "storm",
    "Vivec",     "House",     "Temple",    "scrib",       "guar",      "silt",      "strider",
    "lore",      "Redoran",   "Telvanni",  "Hlaalu",      "mushroom",  "tower",     "daedra",
    "<BR>",      "in",        "a",         "Vvardenfell", "Mournhold", "Azura",     "Boethiah",
    "Mephala",   "Sotha",     "Sil",       "clockwork",   "netch",     "kwama",     "egg",
    "mine",      "ebony",     "glass",     "Ald'ruhn",    "Balmora",   "Sadrith",   "Mora",
    "Ghostgate", "Red",       "Mountain",  "Dagoth",      "Ur",        "Nerevar",   "Indoril",
    "Dres",      "Sermon",    "Thirty",    "Six",         "Lessons",   "Lusty",     "Argonian",
    "Maid",      "Biography", "Barenziah", "Real",        "Report",    "Annotated", "Anuad",
    "Brief"};

// Makes one record per call as a string of bytes. It keeps a reference to the mix, not a copy, so
// the mix must outlive it.
class Maker {
 public:
  explicit Maker(const ModuleMix& mix) : mix_(mix), engine_(mix.seed) {}

  // Gives 0 to count - 1; a count of 0 would divide by zero, so callers add at least 1 to a range
  // that can be empty.
  uint32_t below(uint32_t count) { return static_cast<uint32_t>(engine_() % count); }
  // True for draws below `chance`: 0 is never true, 100 always, and 90 is true for 0 to 89.
  bool percent(int chance) { return static_cast<int>(below(100)) < chance; }

  std::string words(size_t bytes) {
    std::string text;
    // The last word can run past the end by at most 11 bytes (the longest, of 11 letters, and its
    // space), so 16 spare bytes spare a reallocation.
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
      text += kWords[below(kWords.size())];
      text += ' ';
    }
    // Cuts to the exact length, in the middle of a word if need be; callers rely on the size, not
    // on whole words.
    text.resize(bytes);
    return text;
  }

  // Two to six capitalised words, as book titles go.
  std::string title() {
    std::string text;
    const uint32_t count = 2 + below(5);
    for (uint32_t i = 0; i < count; ++i) {
      std::string word(kWords[below(kWords.size())]);
      // Lower-case ASCII letters lie 32 above their capitals: 'a' (97) becomes 'A' (65). Names
      // already capitalised and "<BR>" stay as they are.
      if (word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      text += (i == 0 ? "" : " ") + word;
    }
    return text;
  }

  // Filler for data that nobody reads as text (heights, colours, references).
  std::string blob(size_t bytes) {
    std::string data(bytes, '\0');
    // One draw seeds a cheap generator for the whole blob, so its length does not affect the
    // records after it. The top byte is taken because the low bits of such a generator repeat
    // after short cycles.
    uint32_t x = engine_();
    for (char& c : data) {
      x = x * 1664525u + 1013904223u;
      c = static_cast<char>(x >> 24);
    }
    return data;
  }

  std::string book(uint64_t number, bool scripted) {
    const std::string_view model =
        percent(90) ? kModels[below(kModels.size())] : std::string_view("m\\Misc_Book_Custom.nif");
    std::string bkdt = le32(1 + below(5)) + le32(below(300)) + le32(percent(20) ? 1 : 0) +
                       le32(percent(10) ? below(27) : 0xFFFFFFFF) + le32(0);
    std::string body = subrecord("NAME", z("bk_generated_" + std::to_string(number))) +
                       subrecord("MODL", z(model)) + subrecord("FNAM", z(title())) +
                       subrecord("BKDT", bkdt);
    if (scripted) {
      // Drops the two leading characters and the extension: "m\Text_Octavo_01.nif" has 20
      // characters, so 14 are kept from the third on, giving "QS_Text_Octavo_01".
      std::string script = "QS_" + std::string(model.substr(2, model.size() - 6));
      body += subrecord("SCRI", z(script));
    }
    body += subrecord("ITEX", z("m\\Tx_book_0" + std::to_string(1 + below(4)) + ".tga"));
    const auto maxText = static_cast<uint32_t>(mix_.maxTextBytes);
    // With the default maximum of 8,000 the minimum is 800, and below(7201) adds 0 to 7,200. A
    // minimum above the maximum is lowered to it; otherwise the unsigned subtraction below would
    // wrap.
    const uint32_t minText = mix_.minTextBytes < 0
                                 ? maxText / 10
                                 : std::min(maxText, static_cast<uint32_t>(mix_.minTextBytes));
    body += subrecord("TEXT", words(minText + below(maxText - minText + 1)));
    if (percent(5)) body += subrecord("ENAM", z("enchant_" + std::to_string(number)));
    return record("BOOK", body);
  }

  // The number of case labels is a kind's weight. Of 20 draws, 1 gives a LAND, 2 a CELL, 2 a SCPT,
  // 4 an NPC_, 4 an INFO and the remaining 7 a MISC. With smallOthers the draw starts at 5, which
  // leaves the last three kinds at 4, 4 and 7 in 15.
  std::string other(uint64_t number) {
    const std::string id = std::to_string(number);
    // The small kinds are cases 5 to 19.
    switch (mix_.smallOthers ? 5 + below(15) : below(20)) {
      case 0:  // a landscape square: few, large subrecords, no NAME or FNAM
        return record("LAND", subrecord("INTV", le32(below(64)) + le32(below(64))) +
                                  subrecord("DATA", le32(9)) + subrecord("VNML", blob(12675)) +
                                  subrecord("VHGT", blob(4232)) + subrecord("WNAM", blob(81)) +
                                  subrecord("VCLR", blob(12675)) + subrecord("VTEX", blob(512)));
      case 1:
      case 2: {  // a cell with its references: many small subrecords
        std::string body = subrecord("NAME", z("Cell " + id)) + subrecord("DATA", blob(12));
        const uint32_t references = 5 + below(120);
        for (uint32_t r = 0; r < references; ++r) {
          body += subrecord("FRMR", le32(r)) + subrecord("NAME", z("ref_" + std::to_string(r))) +
                  subrecord("DATA", blob(24));
        }
        return record("CELL", body);
      }
      case 3:
      case 4:
        // The blob shrinks by one byte for each digit of the number, so SCHD keeps its length:
        // number 1234 gets 40 bytes of blob. Even a 20-digit number leaves 24, so the subtraction
        // cannot wrap.
        return record("SCPT", subrecord("SCHD", z("script_" + id) + blob(52 - 8 - id.size())) +
                                  subrecord("SCVR", blob(40)) +
                                  subrecord("SCDT", blob(200 + below(1500))) +
                                  subrecord("SCTX", words(300 + below(3000))));
      case 5:
      case 6:
      case 7:
      case 8: {
        std::string body = subrecord("NAME", z("npc_" + id)) + subrecord("FNAM", z(words(12))) +
                           subrecord("MODL", z("b\\B_N_Dark Elf_M_Head_01.nif")) +
                           subrecord("RNAM", z("Dark Elf")) + subrecord("CNAM", z("Guard")) +
                           subrecord("NPDT", blob(52)) + subrecord("FLAG", le32(0x18));
        const uint32_t items = below(12);
        for (uint32_t i = 0; i < items; ++i) body += subrecord("NPCO", blob(36));
        body += subrecord("AIDT", blob(12));
        return record("NPC_", body);
      }
      case 9:
      case 10:
      case 11:
      case 12:
        return record("INFO", subrecord("INAM", z("info_" + id)) + subrecord("PNAM", z("")) +
                                  subrecord("NNAM", z("")) + subrecord("DATA", blob(12)) +
                                  subrecord("ONAM", z("npc")) +
                                  subrecord("NAME", words(40 + below(400))));
      default:
        return misc(id);
    }
  }

  std::string misc(const std::string& id) {
    return record("MISC", subrecord("NAME", z("misc_" + id)) +
                              subrecord("MODL", z("m\\Misc_Com_Bottle_01.nif")) +
                              subrecord("FNAM", z(words(6 + below(20)))) +
                              subrecord("MCDT", blob(12)) +
                              subrecord("ITEX", z("m\\Tx_bottle_01.tga")));
  }

  // References as a cell lists them: index, ID, position.
  std::string references(uint32_t count) {
    std::string body;
    for (uint32_t r = 0; r < count; ++r) {
      body += subrecord("FRMR", le32(r)) + subrecord("NAME", z("ref_" + std::to_string(r))) +
              subrecord("DATA", blob(24));
    }
    return body;
  }

  // What a saved game holds once: its header, then the player, kill list, game state and map.
  std::string savedGameHeader() {
    std::string hedr = le32(0x3FA66666) + le32(32);
    std::string author = "QS Patcher benchmark";
    // The author is a field of fixed width: its 20 characters are padded with 12 zero bytes, so
    // what follows stays at its offset.
    author.resize(32, '\0');
    hedr += author + std::string(256, '\0') + le32(1);
    std::string body = subrecord("HEDR", hedr);
    for (const char* master : {"Morrowind.esm", "Tribunal.esm", "Bloodmoon.esm"}) {
      body += subrecord("MAST", z(master)) + subrecord("DATA", blob(8));
    }
    // SCRS alone takes 65,536 bytes, so a saved game is larger than that however small its target.
    body += subrecord("GMDT", blob(124)) + subrecord("SCRD", blob(20)) +
            subrecord("SCRS", blob(128 * 128 * 4));
    return record("TES3", body);
  }
  std::string savedGameOnce(uint64_t targetBytes) {
    std::string player;
    for (int i = 0; i < 60; ++i) player += subrecord(i % 2 ? "SNAM" : "FNAM", z(words(12)));
    std::string kills;
    for (int i = 0; i < 150; ++i) {
      kills += subrecord("KNAM", z("creature_" + std::to_string(i))) + subrecord("CNAM", le32(i));
    }
    // The map grows with the file, a tenth of the target, until it reaches its cap of 512 KiB at a
    // target of 5 MiB.
    const size_t map = static_cast<size_t>(std::min<uint64_t>(targetBytes / 10, 512 * 1024));
    return record("PCDT", subrecord("DNAM", z(words(40))) + subrecord("PNAM", blob(140)) + player +
                              subrecord("BNAM", z("player_birthsign"))) +
           record("KLST", kills + subrecord("CNAM", le32(0))) +
           record("GAME", subrecord("GMDT", blob(96))) +
           record("FMAP", subrecord("MAPH", le32(512) + le32(512)) + subrecord("MAPD", blob(map)));
  }

  // What a saved game holds of each thing that changed since the game's start.
  std::string savedChange(uint64_t number) {
    const std::string id = std::to_string(number);
    // Weighted by case labels as in other(): 4 in 20 are cells, 3 NPCC, 2 each CNTC, GLOB and
    // SCPT, 1 each CREC, QUES and JOUR. The last 4 go to other(), which draws again from its own
    // table, so a LAND comes up about once in 100 changes.
    switch (below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
        return record("CELL", subrecord("NAME", z("Cell " + id)) + subrecord("DATA", blob(12)) +
                                  references(3 + below(60)));
      case 4:
      case 5:
      case 6: {
        std::string body = subrecord("NAME", z("npc_" + id)) + subrecord("NPDT", blob(8));
        for (uint32_t i = below(8); i > 0; --i) body += subrecord("NPCO", blob(36));
        return record("NPCC", body);
      }
      case 7:
      case 8: {
        std::string body = subrecord("NAME", z("chest_" + id)) + subrecord("INDX", le32(0));
        // The count, 1 to 20, is drawn once, in the initialiser, and counted down; a draw in the
        // condition would be repeated on each pass.
        for (uint32_t i = 1 + below(20); i > 0; --i) body += subrecord("NPCO", blob(36));
        return record("CNTC", body);
      }
      case 9:
      case 10:
        return record("GLOB", subrecord("NAME", z("global_" + id)) + subrecord("FNAM", "f") +
                                  subrecord("FLTV", blob(4)));
      case 11:
      case 12:
        return record("SCPT", subrecord("SCHD", z("script_" + id) + blob(52 - 8 - id.size())) +
                                  subrecord("SLSD", blob(24 + below(200))) +
                                  subrecord("RNAM", z("ref_" + id)));
      case 13:
        return record("CREC", subrecord("NAME", z("creature_" + id)) + subrecord("INDX", le32(0)));
      case 14:
        return record("QUES", subrecord("NAME", z("quest_" + id)) +
                                  subrecord("DATA", z(words(40 + below(160)))));
      case 15:
        return record("JOUR", subrecord("NAME", words(500 + below(3500))));
      default:
        return other(number);
    }
  }

 private:
  const ModuleMix& mix_;
  std::mt19937 engine_;
};

// Hands the bytes on in 1 MiB writes, as the tools that put a module on a disk copy it:
// written in small pieces, the system's file cache would hold it in small pages, and
// every read and mapping of it would cost more than those of a module read from a disk.
class BlockBuffer final : public std::streambuf {
 public:
  // The block is a member built before this body runs, so restart() can point the put area at it.
  // There is no flush on destruction: the user must flush the stream, or the last partial block is
  // lost.
  explicit BlockBuffer(std::ostream& sink) : sink_(sink), block_(size_t{1} << 20) { restart(); }

 protected:
  // Called when the block is full: writes it out, then puts the character that did not fit at the
  // start of the emptied block. Returning eof makes the stream above go bad, which is how a failed
  // write reaches the caller.
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  // Writes only the filled part, so a flush midway gives a shorter block. The block is emptied
  // even when the sink fails; those bytes are not tried again.
  int sync() override {
    sink_.write(pbase(), pptr() - pbase());
    restart();
    return sink_ ? 0 : -1;
  }

 private:
  void restart() { setp(block_.data(), block_.data() + block_.size()); }
  std::ostream& sink_;
  std::vector<char> block_;
};

}  // namespace

ModuleMix smallRecordMix(uint64_t targetBytes, uint32_t seed) {
  ModuleMix mix;
  mix.targetBytes = targetBytes;
  mix.seed = seed;
  mix.bookPercent = 50;
  // Set explicitly, because a negative value would give a tenth of the maximum, 400.
  mix.minTextBytes = 200;
  mix.maxTextBytes = 4000;
  mix.smallOthers = true;
  return mix;
}

ModuleMix savedGameMix(uint64_t targetBytes, uint32_t seed) {
  ModuleMix mix;
  mix.targetBytes = targetBytes;
  mix.seed = seed;
  // A share of the records after the first two, which writeModule() makes books in any mix.
  mix.bookPercent = 4;
  mix.savedGame = true;
  return mix;
}

ModuleMix namedMix(const std::string& name, uint64_t targetBytes, uint32_t seed) {
  if (name == "small") return smallRecordMix(targetBytes, seed);
  if (name == "save") return savedGameMix(targetBytes, seed);
  if (name != "usual") {
    throw std::invalid_argument("--mix: \"usual\", \"small\" or \"save\", not " + name);
  }
  ModuleMix mix;
  mix.targetBytes = targetBytes;
  mix.seed = seed;
  return mix;
}

GeneratedModule writeModule(std::ostream& out, const ModuleMix& mix) {
  Maker maker(mix);
  GeneratedModule made;
  // Counts the bytes whether or not the stream took them, so the loop below also ends on a failed
  // stream. The caller has to check the stream afterwards.
  const auto put = [&](const std::string& bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    made.bytes += bytes.size();
    ++made.records;
  };
  if (mix.savedGame) {
    put(maker.savedGameHeader());
    put(maker.savedGameOnce(mix.targetBytes));
  } else {
    put(test::headerRecord("QS Patcher benchmark"));
  }
  while (made.bytes < mix.targetBytes) {
    // The first two passes skip the draw: book 0 has no script and book 1 has one. From book 2 on,
    // both choices are drawn from the mix's percentages.
    if (made.books < 2 || maker.percent(mix.bookPercent)) {
      const bool scripted =
          made.books == 1 || (made.books > 1 && maker.percent(mix.scriptedPercent));
      put(maker.book(made.books, scripted));
      ++made.books;
      made.scriptedBooks += scripted ? 1 : 0;
    } else {
      // The record count serves as the number in the ID; it rises with each put(), so no two of
      // these records share one.
      put(mix.savedGame ? maker.savedChange(made.records) : maker.other(made.records));
    }
  }
  return made;
}

GeneratedModule writeModuleInBlocks(const std::string& path, const ModuleMix& mix) {
  // Each of these three objects refers to the one before it, so they must be declared in this
  // order and go in reverse.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  BlockBuffer blocks(file);
  std::ostream out(&blocks);
  const GeneratedModule made = writeModule(out, mix);
  // The order matters: the first flush hands the last partial block to the file, the second hands
  // the file's own buffer to the system. A file that did not open also ends up here, as its first
  // write fails.
  if (!out.flush() || !file.flush()) throw std::runtime_error("cannot write " + path);
  return made;
}

GeneratedModule writeModuleFile(const std::string& path, const ModuleMix& mix) {
  const GeneratedModule made = writeModuleInBlocks(path, mix);
  std::printf("module: %.1f MB, %llu records, %llu books (%llu with a script), seed %u\n",
              static_cast<double>(made.bytes) / 1e6, static_cast<unsigned long long>(made.records),
              static_cast<unsigned long long>(made.books),
              static_cast<unsigned long long>(made.scriptedBooks), mix.seed);
  return made;
}

// The folder must exist, since opening a file in it does not create it.
std::vector<std::string> writeModuleFolder(const std::string& folder, uint32_t seed) {
  constexpr int kModules = 33;
  constexpr double kSmallest = 2000;
  constexpr double kLargest = 20.0 * 1024 * 1024;
  std::vector<std::string> paths;
  for (int i = 0; i < kModules; ++i) {
    // Equal ratios rather than equal steps: i = 0 gives 2,000 bytes, i = 16 about 204,800 and i =
    // 32 the full 20 MiB, each size about 1.34 times the one before.
    const double bytes = kSmallest * std::pow(kLargest / kSmallest, i / double(kModules - 1));
    const auto target = static_cast<uint64_t>(bytes);
    const uint32_t moduleSeed = seed + static_cast<uint32_t>(i);
    // The sizes pass 512 KiB at i = 20, so the even numbers from 20 to 32 become saved games,
    // seven in all. The rest are plugins, of the small mix where i divides by 3.
    const bool save = target >= 512 * 1024 && i % 2 == 0;
    ModuleMix mix = save ? savedGameMix(target, moduleSeed)
                         : namedMix(i % 3 == 0 ? "small" : "usual", target, moduleSeed);
    // Keeps one long text from taking up much of a small file. In the usual mix the minimum
    // follows, down to 200.
    if (target < 1024 * 1024) mix.maxTextBytes = 2000;
    char name[32];
    std::snprintf(name, sizeof name, save ? "save_%02d.ess" : "plugin_%02d.esp", i);
    paths.push_back(folder + "/" + name);
    writeModuleInBlocks(paths.back(), mix);
  }
  return paths;
}

std::vector<std::string> writeSmallPlugins(const std::string& folder, int count, uint32_t seed) {
  std::mt19937 sizes(seed);
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    // The exponent runs from 0 to 0.999, so sizes go from 2,000 to about 39,900 bytes, and a draw
    // of 500 gives about 8,900. Half of the plugins, roughly, are smaller than that.
    const double bytes = 2000 * std::pow(20.0, static_cast<double>(sizes() % 1000) / 1000.0);
    // A seed of its own for each plugin; with a shared one they would all begin with the same
    // records.
    ModuleMix mix =
        namedMix("usual", static_cast<uint64_t>(bytes), seed + static_cast<uint32_t>(i));
    mix.maxTextBytes = 1200;
    char name[32];
    std::snprintf(name, sizeof name, "plugin_%04d.esp", i);
    paths.push_back(folder + "/" + name);
    writeModuleInBlocks(paths.back(), mix);
  }
  return paths;
}

void copyInBlocks(const std::string& from, const std::string& to) {
  // Unbuffered, so that each 1 MiB block is one write; the C streams build for Windows too.
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  std::vector<char> block(size_t{1} << 20);
  // setvbuf() must come before the first read or write, and the chain stops before it is given a
  // null stream.
  bool copied = in != nullptr && out != nullptr && std::setvbuf(in, nullptr, _IONBF, 0) == 0 &&
                std::setvbuf(out, nullptr, _IONBF, 0) == 0;
  while (copied) {
    const size_t got = std::fread(block.data(), 1, block.size(), in);
    // fread() returns 0 both at the end and on an error; ferror() tells them apart. A short block
    // before that is simply written as it is.
    if (got == 0) {
      copied = std::ferror(in) == 0;
      break;
    }
    copied = std::fwrite(block.data(), 1, got, out) == got;
  }
  if (in != nullptr) std::fclose(in);
  // Closing can report a write that failed late, so its result counts. Both streams are closed
  // before the throw.
  if (out != nullptr && std::fclose(out) != 0) copied = false;
  if (!copied) throw std::runtime_error("cannot copy " + from + " to " + to);
}

void copyInSmallPieces(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  std::vector<char> piece(4096);
  // The last read usually comes up short and fails, yet leaves bytes to write, hence the gcount()
  // test: 10,000 bytes go out as 4,096, 4,096 and 1,808.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    // The flush after each piece keeps the stream from gathering several into one larger write.
    out.write(piece.data(), in.gcount());
    out.flush();
  }
  // The loop also ends when the source did not open or a read failed; only reaching the end of the
  // file counts as a full copy.
  if (!in.eof() || !out.flush()) throw std::runtime_error("cannot copy " + from + " to " + to);
}

}  // namespace qs::bench
