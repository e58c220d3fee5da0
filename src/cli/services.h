#pragma once
// The verbs run over the form's Services (control/services.h).

#include "control/services.h"

namespace qs::cli {

using qs::FolderSearch;
using qs::Services;
using qs::systemServices;

}  // namespace qs::cli
