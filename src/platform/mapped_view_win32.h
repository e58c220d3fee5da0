#pragma once
// Read-only views of whole files on Windows. The system keeps a file that has a view from
// being replaced or cut short, so a view lives only as long as the tables that read it,
// and before a replace of its file it gives way to a private copy at the same addresses:
// every text the tables hold stays valid. A page that cannot be read in (a disk or network
// error) reads as zeros instead of ending the process; the program notices a changed
// module by its size and time, as it notices any other change.

#include <windows.h>

#include <cstdint>

#include "platform/file_system.h"

namespace qs {

// The whole of `file` (`size` bytes, over 0) as a view, or null where it is not mapped: on
// anything but a local fixed disk, whose files another machine may change or take away.
SharedBytes mapWholeFile(HANDLE file, const std::string& path, uint64_t size,
                         const FileIdentity& identity);

// Puts a private copy in place of every live view of the file `identity` names.
void copyOutViewsOf(const FileIdentity& identity);

// What the read-error guard does on a failed read at `address`: true, with zeros in place of
// the view that holds it, when a live view does. The exception handler's own step.
bool zeroViewOnReadError(const void* address);

}  // namespace qs
