#pragma once
// The script reference file QSScripts.dat: a 40-byte leading block, then entries of
// three subrecords (MODL, SCRI, NAME), each taken only when its tag is the one expected
// at its place and it holds data.

#include <string>

#include "module/read_stream.h"
#include "module/tables.h"
#include "module/walk_observer.h"

namespace qs {

inline constexpr const char* kReferenceFileName = "QSScripts.dat";
inline constexpr int64_t kLeadingBlockSize = 40;

class FileSystem;

// QSScripts.dat beside the program in programFolder (a trailing separator); failing that,
// off Windows, the installed one in ../share/qspatcher/ from there. When neither is there,
// the one beside the program, so that the error names the place looked at first.
std::string referenceFilePathIn(FileSystem& fileSystem, const std::string& programFolder);
// That, for the running executable on the machine's own files.
std::string referenceFilePath();

// Fills lvref from the stream, sorted by MODL in lstrcmpA order, equal keys in file
// order. An entry that the end of the file cuts short is dropped: only whole entries
// become rows. Returns normally on a short read; the caller closes the stream.
void Loaddat(ReadStream& ModuleStream, RefTable& lvref, WalkObserver& observer);

}  // namespace qs
