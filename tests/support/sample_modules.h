#pragma once
// The sample modules of the README's pictures, the same for the Qt and the Windows window.

#include <filesystem>
#include <string>
#include <vector>

#include "support/module_writer.h"

namespace qs::test {

// A plugin of `books` and one MISC record.
std::string sampleModule(const std::vector<Book>& books);
// A book of the samples; `scripted` gives it a script of its own.
Book sampleBook(std::string id, std::string model, std::string name, bool scripted);

// Writes the four samples (three plugins and a saved game) into `dir` and returns their
// paths in the order the pictures open them.
std::vector<std::filesystem::path> writeSampleModules(const std::filesystem::path& dir);

}  // namespace qs::test
