#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::TBItem5Click() {}
bool TForm1::Scan2() { return false; }
bool TForm1::Save() { return false; }

}  // namespace qs
