// Any bytes as Morrowind.ini: the section reader must end, give entries without line breaks,
// comments or outer blanks, read the same whatever the line breaks or the section name's
// case, and the active-plugin rule must take every entry it gives.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/active_plugins.h"
#include "platform/settings_section.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

std::string withLineFeeds(std::string text) {
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> entries = qs::readSettingsSection(bytes, "Game Files");
  for (const std::string& entry : entries) {
    check(!entry.empty());
    check(entry.find_first_of("\r\n") == std::string::npos);
    check(!blank(entry.front()) && !blank(entry.back()));
    check(entry.front() != ';' && entry.front() != '[');
    if (const std::optional<std::string> name = qs::activePluginName(entry)) {
      check(entry.ends_with(*name));
      check(name->size() + 10 <= entry.size());
    }
  }
  check(qs::readSettingsSection(withLineFeeds(bytes), "Game Files") == entries);
  check(qs::readSettingsSection(bytes, " gAME fILES ") == entries);
  // A section after the text ends cannot change what the text held.
  check(qs::readSettingsSection(bytes + "\n[Other]\nGameFile0=x.esp\n", "Game Files") == entries);
  return 0;
}
