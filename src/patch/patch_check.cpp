#include "patch/patch_check.h"

namespace qs {

bool needsPatch(const ModuleIndex&, const RefTable&) { return false; }

}  // namespace qs
