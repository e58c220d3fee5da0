// Build step: turns reference_table.tsv into QSScripts.dat.
#include <fstream>
#include <iostream>
#include <sstream>

#include "reference_table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_reference_file TABLE.tsv OUT.dat\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes =
        qs::data::buildReferenceFile(qs::data::parseReferenceTable(text.str()));
    // Opened after the table has parsed and built, because trunc empties an existing OUT.dat: a
    // malformed table leaves the earlier output as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out buffered write errors while they can still be reported; the
    // destructor would swallow them.
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_reference_file: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
