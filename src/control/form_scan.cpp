#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::Scan() {}

}  // namespace qs
