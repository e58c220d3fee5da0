#include "patch/patch_check.h"

#include "module/record_access.h"

namespace qs {

namespace {

bool matches(const BookRow& book, const RefRow& entry) {
  return sameText(book.field(kMODL).data, entry.modl.data) &&
         (entry.appliesToEveryId() || sameText(book.field(kNAME).data, entry.name.data));
}

}  // namespace

bool wantsScript(const BookRow& book, const RefTable& lvref) {
  if (!book.complete() || book.hasScript()) return false;
  for (const RefRow& entry : lvref.rows) {
    if (matches(book, entry)) return true;
  }
  return false;
}

bool needsPatch(const ModuleIndex& index, const RefTable& lvref) {
  for (const BookRow& book : index.lvdata) {
    if (wantsScript(book, lvref)) return true;
  }
  return false;
}

}  // namespace qs
