#include "platform/game_prefixes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/registry.h"
#include "platform/wine_registry.h"

namespace qs {

namespace {

namespace fs = std::filesystem;

// Launchers' own settings files are small; anything larger is not one of them.
constexpr uint64_t kMaxSettingsBytes = uint64_t{16} << 20;

// Through the program's file layer, so a FIFO or a folder in a settings file's place is
// refused rather than waited on.
std::optional<std::string> readSmallText(const std::string& path) {
  try {
    const auto file = systemFileSystem().openRead(path);
    if (file->size() > kMaxSettingsBytes) return std::nullopt;
    std::string bytes(static_cast<size_t>(file->size()), '\0');
    file->readAt(0, bytes.data(), bytes.size());
    return bytes;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The entries of `folder`, sorted so the order does not hang on the file system's.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    entries.push_back(it->path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// --- Valve's key-value text: quoted or bare tokens, braces, // comments.

struct VdfToken {
  enum Kind { Text, Open, Close, End } kind;
  std::string text;
};

class VdfReader {
 public:
  explicit VdfReader(std::string_view text) : text_(text) {}

  VdfToken next() {
    for (;;) {
      while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
      if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= text_.size()) return {VdfToken::End, {}};
    const char c = text_[at_];
    if (c == '{') return ++at_, VdfToken{VdfToken::Open, {}};
    if (c == '}') return ++at_, VdfToken{VdfToken::Close, {}};
    std::string out;
    if (c == '"') {
      ++at_;
      while (at_ < text_.size() && text_[at_] != '"') {
        char d = text_[at_++];
        if (d == '\\' && at_ < text_.size()) {
          const char e = text_[at_++];
          d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        out.push_back(d);
      }
      ++at_;
    } else {
      while (at_ < text_.size() && !isBlank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
             text_[at_] != '"') {
        out.push_back(text_[at_++]);
      }
    }
    return {VdfToken::Text, std::move(out)};
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  std::string_view text_;
  size_t at_ = 0;
};

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Skips the rest of a block whose "{" was just read.
void skipBlock(VdfReader& reader) {
  int depth = 1;
  while (depth > 0) {
    const VdfToken token = reader.next();
    if (token.kind == VdfToken::End) return;
    if (token.kind == VdfToken::Open) ++depth;
    if (token.kind == VdfToken::Close) --depth;
  }
}

// The "path" of a library's block, whose "{" was just read.
std::optional<std::string> pathInBlock(VdfReader& reader) {
  std::optional<std::string> path;
  for (;;) {
    const VdfToken key = reader.next();
    if (key.kind != VdfToken::Text) return path;
    const VdfToken value = reader.next();
    if (value.kind == VdfToken::Open) {
      skipBlock(reader);
    } else if (value.kind == VdfToken::Text && sameText(key.text, "path")) {
      path = value.text;
    } else if (value.kind != VdfToken::Text) {
      return path;
    }
  }
}

// A JSON string whose opening quote is at `at`; moves past it.
std::optional<std::string> jsonString(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      ++at;
      return out;
    }
    if (c != '\\' || at + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    const char e = text[++at];
    if (e == 'u' && at + 4 < text.size()) {
      unsigned code = 0;
      for (const char digit : text.substr(at + 1, 4)) {
        const int value = digit >= '0' && digit <= '9'   ? digit - '0'
                          : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                          : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                         : 0;
        code = code * 16 + static_cast<unsigned>(value);
      }
      at += 4;
      // Paths are ASCII or come as UTF-8 already; a \u escape outside the basic plane's
      // first two blocks is written as UTF-8 of its code unit.
      appendUtf8(out, code);
      continue;
    }
    out.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
  }
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A YAML scalar as Lutris writes one: plain, 'single' ('' for a quote) or "double".
std::string yamlScalar(std::string_view value) {
  value = trimmed(value);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
      out.push_back(value[i]);
      if (value[i] == '\'' && value[i + 1] == '\'') ++i;
    }
    return out;
  }
  if (value.size() >= 2 && value.front() == '"') {
    size_t at = 0;
    return jsonString(value, at).value_or(std::string(value));
  }
  const size_t comment = value.find(" #");
  return std::string(trimmed(value.substr(0, comment)));
}

// Steam's own folders, native and Flatpak (the older Flatpak kept its data under data/).
constexpr std::array<std::string_view, 6> kSteamRoots = {
    "/.local/share/Steam",
    "/.steam/steam",
    "/.steam/root",
    "/.steam/debian-installation",
    "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
    "/.var/app/com.valvesoftware.Steam/data/Steam",
};

// Lutris keeps game configurations under its configuration folder, or since 0.5.13 under its
// data folder where there is no configuration folder; the Flatpak the same in its sandbox.
constexpr std::array<std::string_view, 4> kLutrisGames = {
    "/.config/lutris/games",
    "/.local/share/lutris/games",
    "/.var/app/net.lutris.Lutris/config/lutris/games",
    "/.var/app/net.lutris.Lutris/data/lutris/games",
};

constexpr std::array<std::string_view, 2> kHeroicGames = {
    "/.config/heroic/GamesConfig",
    "/.var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig",
};

constexpr std::array<std::string_view, 2> kBottles = {
    "/.local/share/bottles/bottles",
    "/.var/app/com.usebottles.bottles/data/bottles/bottles",
};

class Candidates {
 public:
  // Adds `prefix` unless it, or a link to the same folder, is there already; a prefix that
  // does not exist only when `always`.
  void add(const std::string& prefix, bool always = false) {
    if (prefix.empty()) return;
    std::error_code error;
    const bool exists = fs::is_directory(prefix, error);
    if (!exists && !always) return;
    const std::string identity = exists ? fs::canonical(prefix, error).string() : prefix;
    if (std::find(seen_.begin(), seen_.end(), identity) != seen_.end()) return;
    seen_.push_back(identity);
    list_.push_back(prefix);
  }
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
  std::vector<std::string> seen_;
};

}  // namespace

std::vector<std::string> steamLibraryPaths(std::string_view vdf) {
  VdfReader reader(vdf);
  std::vector<std::string> paths;
  const VdfToken root = reader.next();
  if (root.kind != VdfToken::Text || !sameText(root.text, "libraryfolders")) return paths;
  if (reader.next().kind != VdfToken::Open) return paths;
  for (;;) {
    const VdfToken key = reader.next();
    if (key.kind != VdfToken::Text) break;
    const VdfToken value = reader.next();
    if (value.kind == VdfToken::Open) {
      std::optional<std::string> path = pathInBlock(reader);
      if (allDigits(key.text) && path) paths.push_back(std::move(*path));
    } else if (value.kind == VdfToken::Text) {
      // The old form: the library's path as the numbered key's value.
      if (allDigits(key.text)) paths.push_back(value.text);
    } else {
      break;
    }
  }
  return paths;
}

std::optional<std::string> lutrisPrefix(std::string_view yml, const std::string& home) {
  bool inGame = false;
  size_t indent = 0;  // of the section's keys; 0 until its first key
  while (!yml.empty()) {
    const size_t end = yml.find('\n');
    const std::string_view line = yml.substr(0, end);
    yml = end == std::string_view::npos ? std::string_view() : yml.substr(end + 1);
    const std::string_view body = trimmed(line);
    if (body.empty() || body.front() == '#') continue;
    const size_t depth = line.find_first_not_of(" \t");
    if (depth == 0) {
      inGame = body == "game:";
      indent = 0;
      continue;
    }
    if (!inGame) continue;
    if (indent == 0) indent = depth;
    if (depth != indent || !body.starts_with("prefix:")) continue;
    std::string prefix = yamlScalar(body.substr(7));
    if (prefix.starts_with("~/")) prefix.replace(0, 1, home);
    if (prefix.empty()) return std::nullopt;
    return prefix;
  }
  return std::nullopt;
}

std::vector<std::string> heroicPrefixes(std::string_view json) {
  std::vector<std::string> prefixes;
  constexpr std::string_view kKey = "\"winePrefix\"";
  for (size_t at = json.find(kKey); at != std::string_view::npos; at = json.find(kKey, at)) {
    at += kKey.size();
    while (at < json.size() && (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' ||
                                json[at] == '\r' || json[at] == ':')) {
      ++at;
    }
    if (std::optional<std::string> prefix = jsonString(json, at)) {
      if (!prefix->empty()) prefixes.push_back(std::move(*prefix));
    }
  }
  return prefixes;
}

std::vector<std::string> winePrefixCandidates(const char* winePrefix, const char* home) {
  Candidates candidates;
  if (winePrefix != nullptr && *winePrefix != '\0') candidates.add(winePrefix, true);
  if (home == nullptr || *home == '\0') return candidates.take();
  const std::string homeFolder(home);
  candidates.add(homeFolder + "/.wine");

  // The game's prefix may sit in any library, not only the one that holds the game.
  Candidates libraries;
  for (const std::string_view root : kSteamRoots) {
    const std::string steam = homeFolder + std::string(root);
    if (!isFolder(steam)) continue;
    libraries.add(steam);
    for (const char* copy : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"}) {
      if (const std::optional<std::string> vdf = readSmallText(steam + copy)) {
        for (const std::string& library : steamLibraryPaths(*vdf)) libraries.add(library);
      }
    }
  }
  for (const std::string& library : libraries.take()) {
    candidates.add(library + "/steamapps/compatdata/22320/pfx");
  }

  for (const std::string_view games : kLutrisGames) {
    for (const std::string& file : entriesOf(homeFolder + std::string(games))) {
      if (!file.ends_with(".yml")) continue;
      if (const std::optional<std::string> yml = readSmallText(file)) {
        if (std::optional<std::string> prefix = lutrisPrefix(*yml, homeFolder)) {
          candidates.add(*prefix);
        }
      }
    }
  }
  for (const std::string_view games : kHeroicGames) {
    for (const std::string& file : entriesOf(homeFolder + std::string(games))) {
      if (!file.ends_with(".json")) continue;
      if (const std::optional<std::string> json = readSmallText(file)) {
        for (const std::string& prefix : heroicPrefixes(*json)) {
          // Under Proton the prefix Heroic names holds Proton's own, in pfx.
          candidates.add(prefix + "/pfx");
          candidates.add(prefix);
        }
      }
    }
  }
  for (const std::string_view bottles : kBottles) {
    for (const std::string& bottle : entriesOf(homeFolder + std::string(bottles))) {
      candidates.add(bottle);
    }
  }
  return candidates.take();
}

std::vector<std::string> gameSearchPlaces(const char* winePrefix, const char* home) {
  std::vector<std::string> places = winePrefixCandidates(winePrefix, home);
  if (home == nullptr || *home == '\0') return places;
  const std::string homeFolder(home);
  const std::string wine = homeFolder + "/.wine";
  if (std::find(places.begin(), places.end(), wine) == places.end()) places.push_back(wine);
  auto addAll = [&](auto const& folders) {
    for (const std::string_view folder : folders)
      places.push_back(homeFolder + std::string(folder));
  };
  addAll(kSteamRoots);
  addAll(kLutrisGames);
  addAll(kHeroicGames);
  addAll(kBottles);
  return places;
}

namespace {

bool holdsGame(WineRegistry& registry) {
  try {
    const std::optional<std::string> installed = registry.installedPath();
    if (!installed || installed->empty()) return false;
    std::error_code error;
    return fs::is_regular_file(resolvePathCase(*installed + "/Morrowind.ini"), error);
  } catch (const RegistryError&) {
    return false;
  }
}

}  // namespace

std::optional<WineRegistry> findWinePrefixRegistry(const char* winePrefix, const char* home) {
  const std::vector<std::string> candidates = winePrefixCandidates(winePrefix, home);
  std::optional<WineRegistry> first;
  for (const std::string& prefix : candidates) {
    WineRegistry registry = WineRegistry::kept(prefix);
    if (holdsGame(registry)) return registry;
    if (!first) first = std::move(registry);
  }
  // None holds the game: the one a Windows program would run in, for its code page.
  return first;
}

std::optional<std::string> findWinePrefix(const char* winePrefix, const char* home) {
  const std::optional<WineRegistry> registry = findWinePrefixRegistry(winePrefix, home);
  if (!registry) return std::nullopt;
  return registry->prefix();
}

bool prefixHoldsGame(const std::string& prefix) {
  WineRegistry registry(prefix);
  return holdsGame(registry);
}

}  // namespace qs
