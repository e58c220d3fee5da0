#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::TBItem4Click() {}

}  // namespace qs
