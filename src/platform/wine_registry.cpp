#include "platform/wine_registry.h"
#include "platform/ascii.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/path_case.h"
#include "platform/this_system.h"

namespace qs {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads Wine's escaped text from `text` up to the unescaped `end` character and moves past
// it. Wine writes characters above 127 as \x and up to four hex digits, one UTF-16 unit each.
// Nothing when the closing character is missing.
std::optional<std::string> readEscaped(std::string_view& text, char end) {
  std::string out;
  char16_t pendingHigh = 0;  // a high surrogate waiting for its low half
  auto endPair = [&] {
    if (pendingHigh != 0) appendUtf8(out, 0xFFFD);
    pendingHigh = 0;
  };
  auto putUnit = [&](char16_t unit) {
    if (pendingHigh != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((char32_t{pendingHigh} - 0xD800) << 10) + (unit - 0xDC00));
      pendingHigh = 0;
      return;
    }
    endPair();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHigh = unit;
    } else {
      appendUtf8(out, unit >= 0xDC00 && unit <= 0xDFFF ? char32_t{0xFFFD} : char32_t{unit});
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == end) {
      endPair();
      text.remove_prefix(i);
      return out;
    }
    if (c != '\\' || i == text.size()) {
      // Wine escapes everything above 127; a raw byte from another writer passes as it is.
      endPair();
      out.push_back(c);
      continue;
    }
    const char escaped = text[i++];
    if (escaped == 'x') {
      char16_t unit = 0;
      int digits = 0;
      while (digits < 4 && i < text.size() && hexDigit(text[i]) >= 0) {
        unit = static_cast<char16_t>(unit * 16 + hexDigit(text[i++]));
        ++digits;
      }
      putUnit(digits == 0 ? u'x' : unit);
    } else {
      endPair();
      out.push_back(escaped == 'n'   ? '\n'
                    : escaped == 'r' ? '\r'
                    : escaped == 't' ? '\t'
                                     : escaped);
    }
  }
  return std::nullopt;
}

// Whether the escaped key name at the start of `text` (up to `]`) is `keyPath`, without case.
// Most of a prefix's thousands of keys differ from it within a few bytes: those are told apart
// without decoding them; a name with a \x escape before the first difference is decoded whole.
bool keyNameIs(std::string_view text, std::string_view keyPath) {
  size_t at = 0;
  for (size_t i = 0; i < text.size();) {
    char c = text[i++];
    if (c == ']') return at == keyPath.size();
    if (c == '\\' && i < text.size()) {
      const char escaped = text[i++];
      if (escaped == 'x') {
        const std::optional<std::string> name = readEscaped(text, ']');
        return name && sameText(*name, keyPath);
      }
      c = escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
    }
    if (at == keyPath.size() || lowerAscii(c) != lowerAscii(keyPath[at])) return false;
    ++at;
  }
  return false;  // unclosed
}

std::string_view nextLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The value of one `"name"=...` line; RegistryError unless it is text. Expandable text
// (str(2):) is text too, read as it stands, as the Windows reader of a string value takes it.
std::string textValue(std::string_view value, std::string_view valueName) {
  if (value.starts_with("str(2):\"")) value.remove_prefix(7);
  if (value.starts_with('"')) {
    value.remove_prefix(1);
    if (std::optional<std::string> text = readEscaped(value, '"')) return *std::move(text);
    throw RegistryError("registry value \"" + std::string(valueName) + "\" is malformed");
  }
  const size_t colon = value.find(':');
  const std::string type(value.substr(0, colon == std::string_view::npos ? 0 : colon));
  throw RegistryError("registry value \"" + std::string(valueName) + "\" is not text" +
                      (type.empty() ? std::string() : " (" + type + ")"));
}

}  // namespace

std::optional<std::string> readRegistryText(std::string_view systemReg, std::string_view keyPath,
                                            std::string_view valueName) {
  bool inKey = false;
  bool keyFound = false;
  while (!systemReg.empty()) {
    std::string_view line = nextLine(systemReg);
    if (line.starts_with('[')) {
      // A key line: the escaped name, then the time it was written.
      if (keyFound) break;
      line.remove_prefix(1);
      inKey = keyNameIs(line, keyPath);
      keyFound = inKey;
      continue;
    }
    if (!inKey) continue;
    std::optional<std::string> name;
    if (line.starts_with('@')) {
      name = std::string();
      line.remove_prefix(1);
    } else if (line.starts_with('"')) {
      line.remove_prefix(1);
      name = readEscaped(line, '"');
    }
    if (!name || !line.starts_with('=') || !sameText(*name, valueName)) continue;
    line.remove_prefix(1);
    return textValue(line, valueName);
  }
  if (keyFound) return std::string();
  return std::nullopt;
}

std::string hostPathOf(const std::string& prefix, std::string_view windowsPath) {
  std::string rest;
  std::string root;
  const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                        lowerAscii(windowsPath[0]) >= 'a' && lowerAscii(windowsPath[0]) <= 'z';
  if (hasDrive) {
    const std::string drive{lowerAscii(windowsPath[0]), ':'};
    const std::filesystem::path link = std::filesystem::path(prefix) / "dosdevices" / drive;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (!error) {
      root = (target.is_absolute() ? target : (link.parent_path() / target).lexically_normal())
                 .string();
    } else if (drive == "c:" && std::filesystem::is_directory(prefix + "/drive_c", error)) {
      // A prefix whose links were never made still has its C: drive.
      root = prefix + "/drive_c";
    } else {
      root = link.string();
    }
    while (root.size() > 1 && root.ends_with('/')) root.pop_back();
    if (root == "/") root.clear();
    windowsPath.remove_prefix(2);
  }
  rest.assign(windowsPath);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (hasDrive && !rest.starts_with('/')) rest.insert(rest.begin(), '/');
  return root + rest;
}

std::string hostPathNear(const std::string& folder, const std::string& windowsPath) {
  if constexpr (kBuiltForWindows) return windowsPath;
  std::error_code error;
  for (std::filesystem::path at = std::filesystem::absolute(folder, error);
       !error && at.has_relative_path(); at = at.parent_path()) {
    std::error_code missing;  // a folder without links is no failure of the walk
    if (std::filesystem::is_directory(at / "dosdevices", missing)) {
      return hostPathOf(at.string(), windowsPath);
    }
  }
  std::string slashes = windowsPath;
  for (char& c : slashes) {
    if (c == '\\') c = '/';
  }
  return slashes;
}

SharedBytes WineRegistry::systemReg() {
  if (read_ && keep_) return systemReg_;
  systemReg_.reset();
  const std::string path = prefix_ + "/system.reg";
  FileSystem& files = systemFileSystem();
  // A prefix without its registry file has no keys at all.
  if (files.exists(path)) {
    try {
      const auto file = files.openRead(path);
      // Mapped: a read would first clear and fault in a fresh copy of megabytes.
      systemReg_ = file->map();
      if (!systemReg_) {
        auto bytes = std::make_shared<std::string>(static_cast<size_t>(file->size()), '\0');
        file->readAt(0, bytes->data(), bytes->size());
        systemReg_ = SharedBytes(new std::string_view(*bytes),
                                 [bytes](const std::string_view* view) { delete view; });
      }
    } catch (const FileError& error) {
      throw RegistryError(std::string("cannot read the registry: ") + error.what());
    }
  }
  read_ = true;
  return systemReg_;
}

std::optional<std::string> WineRegistry::installedPath() {
  const SharedBytes bytes = systemReg();
  if (!bytes) return std::nullopt;
  // The game is 32-bit: a 64-bit prefix keeps its key under Wow6432Node, a 32-bit one
  // under Software itself, as the 32-bit view of the Windows registry sees them.
  constexpr std::string_view kWow = "Software\\Wow6432Node\\Bethesda Softworks\\Morrowind";
  constexpr std::string_view kPlain = "Software\\Bethesda Softworks\\Morrowind";
  const bool win64 = bytes->find("\n#arch=win64") != std::string_view::npos;
  const bool win32 = bytes->find("\n#arch=win32") != std::string_view::npos;
  std::optional<std::string> value;
  if (!win32) value = readRegistryText(*bytes, kWow, "Installed Path");
  if (!value && !win64) value = readRegistryText(*bytes, kPlain, "Installed Path");
  if (!value || value->empty()) return value;
  return resolvePathCase(hostPathOf(prefix_, *value));
}

std::optional<std::string> WineRegistry::ansiCodePage() {
  try {
    const SharedBytes bytes = systemReg();
    if (!bytes) return std::nullopt;
    // The System hive has no 32-bit view of its own.
    std::optional<std::string> acp =
        readRegistryText(*bytes, "System\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP");
    if (!acp || acp->empty()) return std::nullopt;
    return acp;
  } catch (const RegistryError&) {
    // Unreadable or not text: the texts keep the default code page.
    return std::nullopt;
  }
}

}  // namespace qs
