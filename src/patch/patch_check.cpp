/*
 * Looks through a module's books in table order and stops at the first one that lacks a script and
 * matches a reference entry.
 */
#include "patch/patch_check.h"

#include "module/record_access.h"

namespace qs {

bool wantsScript(const ModuleIndex& index, const BookRow& book, const RefTable& lvref) {
  if (!book.complete() || index.hasScript(book)) return false;
  // Read once, not once for each entry.
  const std::string_view model = index.field(book, kMODL).data;
  const std::string_view id = index.field(book, kNAME).data;
  for (const RefRow& entry : lvref.rows) {
    // The model must match in either case; an entry for every ID only skips the second comparison.
    if (sameText(model, entry.modl.data) &&
        (entry.appliesToEveryId() || sameText(id, entry.name.data))) {
      return true;
    }
  }
  return false;
}

bool needsPatch(const ModuleIndex& index, const RefTable& lvref) {
  for (const BookRow& book : index.lvdata) {
    if (wantsScript(index, book, lvref)) return true;
  }
  return false;
}

}  // namespace qs
