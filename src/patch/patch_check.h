#pragma once
// Whether a module needs patching: one of its books matches a reference entry (by
// model, and by ID where the entry names one) and carries no script.

#include "module/tables.h"

namespace qs {

bool needsPatch(const ModuleIndex& index, const RefTable& lvref);

}  // namespace qs
