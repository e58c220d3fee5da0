#pragma once
// Reads of a file's mapping stay safe when another program cuts the file short (an editor
// saving in place opens it with truncation): the pages it lost read as zeros instead of
// ending this process with SIGBUS. The program notices the change by the file's size and
// time, as it notices any other change. POSIX only.

#include <cstddef>

namespace qs {

// Watches [start, start + length) until unwatchMapping(start); false when no more
// mappings can be watched, and then the mapping must not be used.
bool watchMapping(const void* start, size_t length);
void unwatchMapping(const void* start);

}  // namespace qs
