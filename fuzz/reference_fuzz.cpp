// Any bytes as QSScripts.dat: Loaddat must end, never crash, and every row it keeps
// must point inside the file at a subrecord of the tag of its place.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "module/record_access.h"
#include "module/reference_file.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkPlace(const qs::ReadStream& stream, const qs::SubrecordCell& cell, std::string_view tag) {
  if (cell.size == 0) {
    check(cell.offset == 0 && cell.data.empty());
    return;
  }
  check(stream.holds(cell.offset, cell.size));
  check(qs::sameText(stream.view(cell.offset, 4), tag));
  check(cell.size == int64_t{qs::lengthField(stream.view(cell.offset + 4, 4))} + 8);
  check(cell.data == stream.view(cell.offset + 8, cell.size - 8));
  check(!cell.data.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qs::ReadStream stream =
      qs::ReadStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  qs::RefTable lvref;
  qs::WalkObserver quiet;
  qs::Loaddat(stream, lvref, quiet);
  for (const qs::RefRow& row : lvref.rows) {
    checkPlace(stream, row.modl, "MODL");
    checkPlace(stream, row.scri, "SCRI");
    checkPlace(stream, row.name, "NAME");
  }
  return 0;
}
