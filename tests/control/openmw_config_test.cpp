/*
 * Tests the reading of openmw.cfg files from text to plugin paths: parsing one file, layering
 * several, finding content in data folders, and choosing which installation to read. The
 * expectations come from two sources. Captured cases are rebuilt in a temporary folder and the
 * reader's result is walked in step with the engine's own log, while the other tests state small
 * inputs and results by hand. Captured text carries placeholders and system paths, which are
 * rewritten to the temporary folder before anything is compared, so both sides name the same
 * files.
 */
#include "control/openmw_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "control/openmw_places.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace qs::test {
namespace {

namespace fs = std::filesystem;

// The folder of the captured data comes from a macro that the build has to define. It is a
// std::string so that the paths below can be joined with +.
const std::string kData = QS_OPENMW_DATA_DIR;
// Written into files that the engine refused, where the others get "TES3". Reading a resolved file
// back therefore tells which of several copies the reader picked.
constexpr std::string_view kRefused = "not a module";

// Replaces in one pass from left to right and never looks again at what it inserted, so the
// replacement may contain the search text, as it does for "/usr/games/" in engine(). The search
// text must not be empty: it would be found at 0 each time, nothing would be consumed, and the
// loop would not end.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    result.append(text.substr(0, at)).append(to);
    // Positions are relative to what is left, so the prefix has to go after each match. For
    // "a-b-c" with "-" to "_", the rounds append "a_" and "b_", and the return adds the remaining
    // "c".
    text.remove_prefix(at + from.size());
  }
  return result.append(text);
}

// A line feed at the end of the text adds no empty last line, but empty lines in between are kept,
// and so is a CR before the line feed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// For the optional part of a case: without an "args" file the command line comes out empty, and
// args.cfg is still written.
std::string readOrEmpty(const std::string& path) {
  return fs::exists(path) ? readFile(path) : std::string();
}

// One captured case laid out in a temporary folder as it was for the engine: its files, its
// user openmw.cfg under a fake home, Debian's global openmw.cfg with its data folder moved into
// the folder, and the engine's command line as a file read last.
class CapturedCase {
 public:
  // Each line of "files" is a path under the root. One that ends in a slash is a folder, and
  // "bad:" in front marks a file the engine refused: "bad:d/x.esp" creates d/x.esp holding
  // kRefused. The list must have no empty line, because back() needs at least one character.
  explicit CapturedCase(const std::string& name) : source_(kData + "/cases/" + name + "/") {
    for (const std::string& line : lines(readFile(source_ + "files"))) {
      const bool refused = line.rfind("bad:", 0) == 0;
      const std::string path = refused ? line.substr(4) : line;
      if (path.back() == '/') {
        fs::create_directories(root_.file(path));
      } else {
        // The parents are made here, so the list may name a file without naming its folder first.
        fs::create_directories(fs::path(root_.file(path)).parent_path());
        root_.write(path, refused ? kRefused : std::string_view("TES3"));
      }
    }
    // Has to exist on disk, because the test drops folders that are not there before it compares
    // with the engine's list.
    fs::create_directories(root_.file("global-data"));
    fs::create_directories(root_.file("home/.config/openmw"));
    root_.write("global.cfg",
                replaceAll(readFile(kData + "/global-debian.cfg"), "/usr/share/games/openmw/data",
                           root_.file("global-data")));
    root_.write("home/.config/openmw/openmw.cfg", substitute(readFile(source_ + "openmw.cfg")));
    // Turns the command line into configuration lines: "--data=/x --content=a.esp" becomes
    // "data=/x" and "content=a.esp", one to a line. The split is at white space, so no argument
    // may hold a blank, and substr needs words of at least two characters.
    std::string args;
    for (std::string& arg : lines(substitute(readOrEmpty(source_ + "args")))) {
      std::istringstream words(arg);
      for (std::string word; words >> word;) args += word.substr(2) + "\n";  // --key=value
    }
    root_.write("args.cfg", args);
  }

  // Reads the files in the order global, user, command line. The order matters, since later files
  // append to earlier ones or override them.
  OpenMwConfig read() const {
    OpenMwInstall install =
        linuxOpenMwInstalls(root_.file("home"), "", "", root_.file("global.cfg"))[0];
    // Must name the same folder that engine() puts in place of "/usr/games/", or paths built from
    // ?local? would differ from the log.
    install.tokens.local = root_.file("usr/games") + "/";
    // The cases are 0.47's, to which ?userconfig? and ?global? named nothing; 0.48 on gave
    // them folders (OpenMwConfig.TokensAndRelativePathsAsTheEngineHasThemSince048).
    install.tokens.userConfig.clear();
    install.tokens.global.clear();
    return readOpenMwConfig(systemFileSystem(),
                            {install.globalConfig, install.userConfig, root_.file("args.cfg")},
                            install.tokens);
  }

  // The engine's log lines with its paths moved where this case has them.
  std::vector<std::string> engine() const {
    std::string text = substitute(readFile(source_ + "engine.txt"));
    text = replaceAll(text, "/usr/share/games/openmw/data", root_.file("global-data"));
    text = replaceAll(text, "/usr/games/", root_.file("usr/games") + "/");
    return lines(text);
  }

 private:
  std::string substitute(const std::string& text) const {
    return replaceAll(text, "@ROOT@", root_.path().string());
  }

  // Ends in a slash, so file names are appended to it directly.
  std::string source_;
  TempDir root_;
};

// The parameter is the name of a folder under "cases". The fixture holds nothing, as each test
// builds its own CapturedCase.
class CapturedCases : public ::testing::TestWithParam<std::string> {};

// The engine names each data folder it adds (existing ones only), each content file it loads,
// and the first failure: a file in no folder, a refused file, or a list it will not take.
TEST_P(CapturedCases, ReaderAgreesWithTheEngine) {
#ifdef _WIN32
  GTEST_SKIP() << "captured from the engine on Linux";
#endif
  // Must live to the end of the test: the checks below read the resolved files back from its
  // folder.
  const CapturedCase captured(GetParam());
  const OpenMwConfig config = captured.read();
  const std::vector<OpenMwContentFile> content = resolveOpenMwContent(config);

  std::vector<std::string> expectedFolders;
  std::vector<std::string> folders;
  for (const std::string& folder : config.dataFolders()) {
    if (fs::is_directory(folder)) folders.push_back(folder);
  }
  // Index of the content entry the engine should speak of next. Lines for loaded and for missing
  // files both move it on, which checks the load order as well as the names. Entries after the
  // last such line are not compared.
  size_t next = 0;
  // A loaded file is the accepted copy unless the engine's next line refuses it.
  std::optional<size_t> loaded;
  // Runs before any line other than a refusal and once more after the loop, so the last loaded
  // file is checked too. With nothing pending it does nothing.
  const auto expectAccepted = [&] {
    if (loaded) {
      EXPECT_EQ(readFile(content[*loaded].path), "TES3") << content[*loaded].path;
    }
    loaded.reset();
  };
  bool refusedList = false;
  for (const std::string& line : captured.engine()) {
    static constexpr std::string_view kFolder = "Adding data directory ";
    static constexpr std::string_view kLoaded = "Loading content file ";
    static constexpr std::string_view kMissing = "Error: Failed loading ";
    static constexpr std::string_view kTwice = "Content file specified more than once: ";
    // Has to be handled before expectAccepted(), because this line is about the file loaded just
    // before it. The pending index is cleared afterwards, or that same file would next be expected
    // to hold "TES3".
    if (line == "Error: ESM Error: Not a valid Morrowind file") {
      ASSERT_TRUE(loaded) << line;
      EXPECT_EQ(readFile(content[*loaded].path), kRefused) << content[*loaded].path;
      loaded.reset();
      continue;
    }
    expectAccepted();
    if (line.rfind(kFolder, 0) == 0) {
      expectedFolders.push_back(line.substr(kFolder.size()));
    } else if (line.rfind(kLoaded, 0) == 0) {
      // A fatal check, since the line after it indexes with next; ASSERT leaves the test at once,
      // where EXPECT would go on.
      ASSERT_LT(next, content.size()) << line;
      const OpenMwContentFile& file = content[next];
      EXPECT_TRUE(file.found) << line;
      // Compares with the name in the resolved path, not the name as the configuration spells it,
      // so a difference in letter case between the two shows up here.
      EXPECT_EQ(fileNamePart(file.path), line.substr(kLoaded.size()));
      // Keeps the old index and moves on: with next at 2, loaded becomes 2 and next 3.
      loaded = next++;
    } else if (line.rfind(kMissing, 0) == 0) {
      // Cuts the name out from between the two fixed texts: "Error: Failed loading x.esp: the
      // content file does not exist" gives "x.esp". Searching from the end keeps a name whole even
      // if it contains the closing phrase itself.
      const std::string name = line.substr(
          kMissing.size(), line.rfind(": the content file does not exist") - kMissing.size());
      ASSERT_LT(next, content.size()) << line;
      EXPECT_EQ(content[next].name, name);
      EXPECT_FALSE(content[next].found) << content[next].path;
      ++next;
    } else if (line.rfind(kTwice, 0) == 0) {
      // The engine refuses the list before it adds a folder; the reader takes the name once.
      refusedList = true;
      const std::string name = line.substr(kTwice.size(), line.find(". Aborting") - kTwice.size());
      EXPECT_EQ(std::count_if(content.begin(), content.end(),
                              [&](const OpenMwContentFile& file) { return file.name == name; }),
                1);
    } else {
      // Makes a log with a new kind of line fail instead of passing with that line unchecked.
      ADD_FAILURE() << "an engine line this test does not know: " << line;
    }
  }
  expectAccepted();
  if (!refusedList) {
    EXPECT_EQ(folders, expectedFolders);
  }
}

// Each entry under "cases" becomes a test, so adding a folder there is enough to add a case. The
// names are sorted because directory_iterator gives no fixed order.
INSTANTIATE_TEST_SUITE_P(Engine, CapturedCases, ::testing::ValuesIn([] {
                           std::vector<std::string> names;
                           for (const auto& entry : fs::directory_iterator(kData + "/cases")) {
                             names.push_back(entry.path().filename().string());
                           }
                           std::sort(names.begin(), names.end());
                           return names;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: folders "a-b" and "a_b" would both
                           // become "a_b" and clash.
                           return replaceAll(param.param, "-", "_");
                         });

// What the engine's own importer wrote from a Morrowind.ini: its content lines are not quoted,
// whatever the names hold, and a CR it found on a data line stays there.
TEST(OpenMwConfig, ReadsWhatTheIniImporterWrote) {
#ifdef _WIN32
  GTEST_SKIP() << "the names hold a double quote, which Windows refuses";
#endif
  TempDir root;
  for (const char* name : {"Morrowind.esm", "Tribunal.esm", "Q&A \"v2\".esp", "My Mod.esp"}) {
    fs::create_directories(root.file("Data Files"));
    root.write(std::string("Data Files/") + name, "TES3");
  }
  const std::string cfg =
      root.write("openmw.cfg", replaceAll(readFile(kData + "/iniimporter/openmw.cfg.after"),
                                          "@ROOT@", root.path().string()));
  const OpenMwConfig config = readOpenMwConfig(systemFileSystem(), {cfg}, {});
  // All four names are content, but only the two .esp files are plugins, so the path list below is
  // shorter.
  EXPECT_EQ(config.content, (std::vector<std::string>{"Morrowind.esm", "Tribunal.esm",
                                                      "Q&A \"v2\".esp", "My Mod.esp"}));
  EXPECT_EQ(openMwPluginPaths(config),
            (std::vector<std::string>{root.file("Data Files/Q&A \"v2\".esp"),
                                      root.file("Data Files/My Mod.esp")}));
}

// What the launcher wrote back over a file it had read and shown (it found My Mod.esp): the
// data path quoted with its "&" escapes, the names unquoted, LF line ends.
TEST(OpenMwConfig, ReadsWhatTheLauncherWrote) {
#ifdef _WIN32
  GTEST_SKIP() << "the folder's name holds a double quote, which Windows refuses";
#endif
  TempDir root;
  fs::create_directories(root.file("d/Q&A \"x\""));
  root.write("d/Q&A \"x\"/Morrowind.esm", "TES3");
  root.write("d/Q&A \"x\"/My Mod.esp", "TES3");
  // Both files must give the same result, which shows that the launcher's rewriting changes the
  // form and not the meaning. Each round writes over the same openmw.cfg.
  for (const char* name : {"openmw.cfg.before", "openmw.cfg.after"}) {
    SCOPED_TRACE(name);
    const std::string cfg = root.write(
        "openmw.cfg",
        replaceAll(readFile(kData + "/launcher/" + name), "@ROOT@", root.path().string()));
    EXPECT_EQ(openMwPluginPaths(readOpenMwConfig(systemFileSystem(), {cfg}, {})),
              std::vector<std::string>{root.file("d/Q&A \"x\"/My Mod.esp")});
  }
}

TEST(OpenMwConfig, ParsesPathsAndKeys) {
  // The members stand in the order userData, local, userConfig, global.
  const OpenMwTokens tokens{"/u/", "/l/", "", ""};
  const OpenMwFile file = parseOpenMwFile(
      "data=\"/a b/&&&\"c\" trailing\r\n"
      "data=?userdata?x\n"
      "data=\"?local?y\"\n"
      "data=\"unclosed\n"
      "data-local=/first\n"
      "data-local=\"/second\"\n"
      "content=\"Q.esp\"\n"
      "Content=case.esp\n"
      "no equals sign\n"
      "replace=content\n"
      "[Section]\n"
      "content=inside.esp\n",
      tokens);
  // In the first value "&&" gives "&" and the following "&\"" gives a quote, then c, then the bare
  // quote ends the value, so " trailing" and the CR are dropped. Tokens are replaced inside quotes
  // as well as outside, and a value whose quote never closes runs to the end of its line.
  EXPECT_EQ(file.data, (std::vector<std::string>{"/a b/&\"c", "/u/x", "/l/y", "unclosed"}));
  // Within one file the last data-local wins, whereas data lines add up.
  EXPECT_EQ(file.dataLocal, "/second");
  // Quotes have no special meaning for content, so they stay in the name. "Content" is not taken
  // because keys are case-sensitive, and inside.esp is not because it stands under a section.
  EXPECT_EQ(file.content, (std::vector<std::string>{"\"Q.esp\""}));
  EXPECT_TRUE(file.replaceContent);
  EXPECT_FALSE(file.replaceData);
}

TEST(OpenMwConfig, TokensAndRelativePathsAsTheEngineHasThemSince048) {
#ifdef _WIN32
  const std::string folder = "C:\\cfg\\";
  const std::string rooted = "C:\\abs";
  const std::string fromRoot = "\\top";
  const std::string fromRootResolved = "C:\\top";
  const char sep = '\\';
#else
  const std::string folder = "/cfg/";
  const std::string rooted = "/abs";
  const std::string fromRoot = "/top";
  const std::string fromRootResolved = "/top";
  const char sep = '/';
#endif
  const OpenMwTokens tokens{"/ud/", "/loc/", "/uc/", "/glob/"};
  const OpenMwTokens none{"/ud/", "", "/uc/", ""};
  struct Case {
    std::string value;
    std::optional<std::string> path;  // none: dropped
    const OpenMwTokens* tokens;
  };
  const Case cases[] = {
      {"Data Files", folder + "Data Files", &tokens},
      {"\"mods/a b\"", folder + "mods/a b", &tokens},
      {"../common", folder + "../common", &tokens},
      {rooted, rooted, &tokens},
      {fromRoot, fromRootResolved, &tokens},
      {"?userdata?data", "/ud/data", &tokens},
      {"?userconfig?conf", "/uc/conf", &tokens},
      {"?global?data", "/glob/data", &tokens},
      {"?local?", "/loc/", &tokens},
      {"?global?data", std::nullopt, &none},  // a token that names nothing here
      {"?local?x", std::nullopt, &none},
      {"?mw?data", std::nullopt, &tokens},  // an unknown token
      {"?half", "?half", &tokens},          // no token: neither rebased nor dropped
      {"", folder, &tokens},                // the file's own folder
  };
  // Each value is tried under both keys, since data and data-local follow the same path rules.
  for (const Case& c : cases) {
    const OpenMwFile file =
        parseOpenMwFile("data=" + c.value + "\ndata-local=" + c.value + "\n", *c.tokens, folder);
    if (c.path) {
      EXPECT_EQ(file.data, std::vector<std::string>{*c.path}) << c.value;
    } else {
      EXPECT_TRUE(file.data.empty()) << c.value;
    }
    EXPECT_EQ(file.dataLocal, c.path.value_or("")) << c.value;
  }
  // Each file's paths from its own folder, whatever the working folder is.
  TempDir root;
  fs::create_directories(root.file("global/Data"));
  fs::create_directories(root.file("user/mods"));
  root.write("global/Data/Morrowind.esm", "TES3");
  root.write("user/mods/mine.esp", "TES3");
  const std::string global = root.write("global/openmw.cfg", "data=Data\ncontent=Morrowind.esm\n");
  const std::string user =
      root.write("user/openmw.cfg", "data=\"mods\"\ndata-local=?userdata?\ncontent=mine.esp\n");
  const OpenMwConfig config = readOpenMwConfig(systemFileSystem(), {global, user}, none);
  // The data-local folder comes last, and /ud/ is listed without anything having been created
  // there: dataFolders() does not look at the disk.
  EXPECT_EQ(config.dataFolders(),
            (std::vector<std::string>{root.file("global") + sep + "Data",
                                      root.file("user") + sep + "mods", "/ud/"}));
  EXPECT_EQ(openMwPluginPaths(config),
            std::vector<std::string>{root.file("user") + sep + "mods" + sep + "mine.esp"});
  // Dropped, a data-local still hides the one of the file beneath.
  OpenMwConfig layered;
  layerOpenMwFile(layered, parseOpenMwFile("data-local=/gl\n", tokens));
  layerOpenMwFile(layered, parseOpenMwFile("data-local=?mw?x\n", tokens));
  EXPECT_TRUE(layered.dataFolders().empty());
}

TEST(OpenMwConfig, AHundredThousandEntriesOverAFolderOfAsManyStayLinear) {
  // One pass over the folder and one look-up per entry: quadratic work would take minutes here.
  TempDir root;
  fs::create_directories(root.file("d"));
  constexpr int kCount = 100000;
  std::string text = "data=" + root.file("d") + "\n";
  for (int i = 0; i < kCount; ++i) text += "content=P" + std::to_string(i) + ".esp\n";
  // Creates a file for every tenth entry, 10,000 in all, with the letter case changed. P10.esp
  // must therefore find p10.ESP, while P11.esp finds nothing.
  for (int i = 0; i < kCount; i += 10) root.write("d/p" + std::to_string(i) + ".ESP", "");
  const std::string cfg = root.write("openmw.cfg", text);
  // The clock starts after the files are written, so only reading and resolving are measured.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<OpenMwContentFile> content =
      resolveOpenMwContent(readOpenMwConfig(systemFileSystem(), {cfg}, {}));
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(content.size(), static_cast<size_t>(kCount));
  EXPECT_TRUE(content[10].found);
  EXPECT_EQ(fileNamePart(content[10].path), "p10.ESP");
  EXPECT_FALSE(content[11].found);
  EXPECT_LT(seconds, 20.0);
}

TEST(OpenMwConfig, LaterFilesAppendOrStartAfresh) {
  OpenMwConfig config;
  layerOpenMwFile(config, parseOpenMwFile("data=/g\ndata-local=/gl\ncontent=G.esm\n", {}));
  layerOpenMwFile(config, parseOpenMwFile("data=/u\ncontent=u.esp\n", {}));
  // /gl comes after /u although it was read before it: data-local follows all data folders,
  // whichever file named it.
  EXPECT_EQ(config.dataFolders(), (std::vector<std::string>{"/g", "/u", "/gl"}));
  EXPECT_EQ(config.content, (std::vector<std::string>{"G.esm", "u.esp"}));
  // A replace line clears what earlier files gave, not what its own file gives, so c.esp stays.
  // The data folders end up empty because /g, /u and /gl are all cleared and this file names none.
  layerOpenMwFile(config, parseOpenMwFile("replace=data\nreplace=content\ncontent=c.esp\n"
                                          "replace=data-local\n",
                                          {}));
  EXPECT_EQ(config.dataFolders(), std::vector<std::string>{});
  EXPECT_EQ(config.content, std::vector<std::string>{"c.esp"});
}

TEST(OpenMwConfig, TheEncodingOfTheFileOfHighestPriorityCounts) {
  OpenMwConfig config;
  layerOpenMwFile(config, parseOpenMwFile("encoding=win1250\n", {}));
  EXPECT_EQ(config.encoding, CodePage::Windows1250);
  // The last that names a code page of the file; a later file without one keeps it.
  layerOpenMwFile(config, parseOpenMwFile("encoding = win1251\nencoding=utf8\n", {}));
  EXPECT_EQ(config.encoding, CodePage::Windows1251);
  layerOpenMwFile(config, parseOpenMwFile("content=a.esp\n[Section]\nencoding=win1252\n", {}));
  EXPECT_EQ(config.encoding, CodePage::Windows1251);
  // A file without an encoding has to report none, not a default, or layering it would overwrite
  // the choice of an earlier file.
  EXPECT_EQ(parseOpenMwFile("data=/x\n", {}).encoding, std::nullopt);
}

// Only the last extension counts, compared without regard to case: "h.esp.bak" ends in .bak, and
// "esp" has no dot and so no extension.
TEST(OpenMwConfig, PluginsAreEspAndOmwaddon) {
  struct Case {
    std::string_view name;
    bool plugin;
  } const cases[] = {{"a.esp", true},
                     {"B.ESP", true},
                     {"c.omwaddon", true},
                     {"D.OmwAddon", true},
                     {"Morrowind.esm", false},
                     {"e.omwgame", false},
                     {"f.omwscripts", false},
                     {"g.ess", false},
                     {"esp", false},
                     {"h.esp.bak", false},
                     {"", false}};
  for (const Case& c : cases) EXPECT_EQ(isOpenMwPlugin(c.name), c.plugin) << c.name;
}

TEST(OpenMwConfig, PluginPathsKeepLoadOrderAndListTheMissing) {
  TempDir root;
  fs::create_directories(root.file("one"));
  fs::create_directories(root.file("two/"));
  root.write("one/Morrowind.esm", "TES3");
  root.write("one/b.esp", "TES3");
  root.write("one/A.esp", "TES3");
  root.write("two/a.ESP", "TES3");
  root.write("two/c.omwaddon", "TES3");
  OpenMwConfig config;
  // One folder is given without a separator at its end and one with it; the joined paths must come
  // out with exactly one either way.
  config.data = {root.file("one"), root.file("two") + kPathSeparator};
  config.dataLocal = root.file("never made");
  config.content = {"Morrowind.esm", "b.esp", "scripts.omwscripts", "a.esp", "c.omwaddon",
                    "gone.esp",      "b.esp"};
  // The name a.esp fits both one/A.esp and two/a.ESP, and the later folder wins. The second b.esp
  // is dropped and the first keeps its place. The missing gone.esp is given a path in two,
  // although the data-local folder, which was never made, comes after it.
  EXPECT_EQ(openMwPluginPaths(config),
            (std::vector<std::string>{root.file("one/b.esp"), root.file("two/a.ESP"),
                                      root.file("two/c.omwaddon"), root.file("two/gone.esp")}));
  // Without any folder there is nothing to join, so the names come back bare, still in load order
  // and without the repeat.
  config.data.clear();
  config.dataLocal.reset();
  EXPECT_EQ(openMwPluginPaths(config),
            (std::vector<std::string>{"b.esp", "a.esp", "c.omwaddon", "gone.esp"}));
}

// A fake home holding a Flatpak configuration, a plain one, or both: the plain one is the
// player's first, with the global file beneath it; the Flatpak's tokens are its own.
TEST(OpenMwPlaces, FindsThePlainConfigurationBeforeTheFlatpak) {
  TempDir home;
  const std::string global = home.write("etc-openmw.cfg", "data=/global\ncontent=Morrowind.esm\n");
  // The list is made once, before any user file exists, and used for all three reads: it only
  // holds paths, and the disk is looked at when they are read.
  const auto installs = linuxOpenMwInstalls(home.path().string(), "", "", global);
  // The global file alone does not count as a configuration; a user file has to be there.
  EXPECT_FALSE(readOpenMwInstall(systemFileSystem(), installs));

  fs::create_directories(home.file(".var/app/org.openmw.OpenMW/config/openmw"));
  home.write(".var/app/org.openmw.OpenMW/config/openmw/openmw.cfg",
             "data=\"?userdata?data\"\ncontent=flat.esp\n");
  std::optional<OpenMwConfig> config = readOpenMwInstall(systemFileSystem(), installs);
  ASSERT_TRUE(config);
  // Morrowind.esm is absent, so the global file is not layered beneath the Flatpak's
  // configuration.
  EXPECT_EQ(config->content, std::vector<std::string>{"flat.esp"});
  EXPECT_EQ(config->data, std::vector<std::string>{home.path().string() +
                                                   "/.var/app/org.openmw.OpenMW/data/openmw/data"});

  fs::create_directories(home.file(".config/openmw"));
  home.write(".config/openmw/openmw.cfg", "data=\"?userdata?data\"\ncontent=plain.esp\n");
  // Both user files exist now. Only plain.esp appears beside the global content, so the first
  // installation found is used and the two are never merged.
  config = readOpenMwInstall(systemFileSystem(), installs);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->content, (std::vector<std::string>{"Morrowind.esm", "plain.esp"}));
#ifdef _WIN32
  // A path from the root takes the drive of the file that names it.
  const std::string globalData = home.path().string().substr(0, 2) + "/global";
#else
  const std::string globalData = "/global";
#endif
  EXPECT_EQ(config->data, (std::vector<std::string>{
                              globalData, home.path().string() + "/.local/share/openmw/data"}));

  // Given configuration and data folders take the place of .config and .local/share under the
  // home, and "openmw" is still appended to each. The global token does not move with them.
  const auto moved = linuxOpenMwInstalls(home.path().string(), home.file("cfg"), "/xdg-data", "");
  EXPECT_EQ(moved[0].userConfig, home.file("cfg") + "/openmw/openmw.cfg");
  EXPECT_EQ(moved[0].tokens.userData, "/xdg-data/openmw/");
  EXPECT_EQ(moved[0].tokens.userConfig, home.file("cfg") + "/openmw/");
  EXPECT_EQ(moved[0].tokens.global, "/usr/share/games/openmw/");
}

TEST(OpenMwPlaces, OtherSystemsKeepTheirOwnFolders) {
  // The paths are built with backslashes on every system, so this test needs no platform check.
  const auto windows = windowsOpenMwInstalls("C:\\Users\\p\\Documents", "D:\\OpenMW");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].userConfig, "C:\\Users\\p\\Documents\\My Games\\OpenMW\\openmw.cfg");
  EXPECT_EQ(windows[0].globalConfig, "D:\\OpenMW\\openmw.cfg");
  EXPECT_EQ(windows[0].tokens.userData, "C:\\Users\\p\\Documents\\My Games\\OpenMW\\");
  EXPECT_EQ(windows[0].tokens.local, "D:\\OpenMW\\");
  EXPECT_EQ(windows[0].tokens.userConfig, windows[0].tokens.userData);
  EXPECT_EQ(windows[0].tokens.global, "");
}

TEST(OpenMwPlaces, ANamedFileIsReadAlone) {
  TempDir home;
  const std::string named = home.write("mine.cfg", "data=?userdata?d\ncontent=x.esp\n");
  const auto installs =
      linuxOpenMwInstalls(home.path().string(), "", "", home.write("g.cfg", "content=G.esm\n"));
  const std::optional<OpenMwConfig> config =
      readOpenMwConfigFile(systemFileSystem(), named, installs);
  ASSERT_TRUE(config);
  // G.esm from the global file must not appear: naming a file turns layering off. The tokens still
  // have to come from somewhere, and the next check shows they are the first installation's.
  EXPECT_EQ(config->content, std::vector<std::string>{"x.esp"});
  EXPECT_EQ(config->data, std::vector<std::string>{installs[0].tokens.userData + "d"});
  // A named file that does not exist gives no configuration at all, and the installations are not
  // tried in its place.
  EXPECT_FALSE(readOpenMwConfigFile(systemFileSystem(), home.file("none.cfg"), installs));
}

}  // namespace
}  // namespace qs::test
