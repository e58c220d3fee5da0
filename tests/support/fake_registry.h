#pragma once
// A Registry for tests: "no key" unless a value is set; `notText` makes the read fail
// as a value of another type does.

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace qs::test {

class FakeRegistry : public Registry {
 public:
  std::optional<std::string> value;  // nullopt: the key does not exist
  std::optional<std::string> acp;    // the ANSI code page's "ACP" value, if any
  std::vector<std::string> places;   // where it says it looked
  bool notText = false;
  int reads = 0;

  std::optional<std::string> installedPath() override {
    ++reads;
    if (notText) throw RegistryError("the value \"Installed Path\" is not text");
    return value;
  }
  std::optional<std::string> ansiCodePage() override { return acp; }
  std::vector<std::string> placesLooked() override { return places; }
};

}  // namespace qs::test
