#pragma once
// Whether a module needs patching: one of its books matches a reference entry (by
// model, and by ID where the entry names one) and carries no script.

#include "module/tables.h"

namespace qs {

// Models and IDs compare as whole byte strings folding A-Z only; an entry whose NAME size
// is 0 applies to every ID; only the presence of a script counts, never which one. A book
// row that a failed walk left short is passed over, even when it holds the cells read
// here: what follows them in the record is unknown.
bool needsPatch(const ModuleIndex& index, const RefTable& lvref);

// Whether this one book makes its module need patching: it is whole, has no script and
// matches an entry.
bool wantsScript(const ModuleIndex& index, const BookRow& book, const RefTable& lvref);

}  // namespace qs
