#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::TBItem4Click() {}
void TForm1::TBItem5Click() {}

}  // namespace qs
