#include "patch/patch_check.h"

#include "module/record_access.h"

namespace qs {

namespace {

bool matches(const ModuleIndex& index, const BookRow& book, const RefRow& entry) {
  return sameText(index.field(book, kMODL).data, entry.modl.data) &&
         (entry.appliesToEveryId() || sameText(index.field(book, kNAME).data, entry.name.data));
}

}  // namespace

bool wantsScript(const ModuleIndex& index, const BookRow& book, const RefTable& lvref) {
  if (!book.complete() || index.hasScript(book)) return false;
  for (const RefRow& entry : lvref.rows) {
    if (matches(index, book, entry)) return true;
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
