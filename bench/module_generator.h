#pragma once
// Synthetic modules for the benchmarks and the sample that `make run` shows: a header
// record, then a seeded mix of books (on the game's standard models, with and without
// a Quillspin script) and other records of the sizes real ones have. Records are
// written as they are made, so a module of hundreds of megabytes needs the memory of
// one record. The same seed and mix give the same bytes.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qs::bench {

struct ModuleMix {
  uint64_t targetBytes = 64 * 1024;  // stops at the first record that reaches it
  uint32_t seed = 1;
  int bookPercent = 25;      // of the records after the header
  int scriptedPercent = 40;  // of the books: those that carry a script already
  int maxTextBytes = 8000;   // a book's TEXT runs from minTextBytes to this
  int minTextBytes = -1;     // below 0: a tenth of maxTextBytes
  bool smallOthers = false;  // the other records only of the small kinds (no cells, lands)
  bool savedGame = false;    // a saved game's header (masters, state, screenshot) and kinds
};

// The kind of module where the per-record work weighs most: books with 200 to 4,000-byte
// texts among as many small records, some 2.5 times the records per MB of the default mix.
ModuleMix smallRecordMix(uint64_t targetBytes, uint32_t seed);

// A saved game: few books among the records a game writes of what changed (cells and
// their references, characters, containers, globals, scripts' state, quests, the journal),
// with the player's data, kill list and global map once each.
ModuleMix savedGameMix(uint64_t targetBytes, uint32_t seed);

// The mix a benchmark's --mix names: "usual" (the defaults above), "small" or "save" (the
// ones above); anything else throws std::invalid_argument.
ModuleMix namedMix(const std::string& name, uint64_t targetBytes, uint32_t seed);

struct GeneratedModule {
  uint64_t bytes = 0;
  uint64_t records = 0;  // the header included
  uint64_t books = 0;
  uint64_t scriptedBooks = 0;
};

// The first two books are one without a script and one with, whatever the seed, so a
// module of any size has a book to patch and one to leave alone.
GeneratedModule writeModule(std::ostream& out, const ModuleMix& mix);
// Writes the module to `path` in 1 MiB blocks, so that the file cache holds it as it holds
// a module copied onto a disk.
GeneratedModule writeModuleInBlocks(const std::string& path, const ModuleMix& mix);
// The same, then prints the line that says what it holds.
GeneratedModule writeModuleFile(const std::string& path, const ModuleMix& mix);

// The modules of a player's Data Files and saves together, in `folder`: 33 from 2 KB to
// 20 MiB, their sizes evenly spaced on a log scale, plugins of the usual and the small mix
// and, from 512 KB on, every other one a saved game. Returns their paths.
std::vector<std::string> writeModuleFolder(const std::string& folder, uint32_t seed);
// `count` small plugins of 2 to 40 KB in `folder`, each with books to patch.
std::vector<std::string> writeSmallPlugins(const std::string& folder, int count, uint32_t seed);

// A copy written in 1 MiB blocks, as writeModuleInBlocks writes (a plain read and write:
// a copy by the file system could share the source's blocks and leave the copy uncached).
void copyInBlocks(const std::string& from, const std::string& to);

// A copy written 4 KiB at a time, which the file cache holds in small pages, as systems
// without large pages in their cache hold every file; writeModuleFile's modules, written
// in 1 MiB blocks, sit in large ones where the system has them.
void copyInSmallPieces(const std::string& from, const std::string& to);

}  // namespace qs::bench
