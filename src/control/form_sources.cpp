#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::TBItem1Click() {}
void TForm1::TBItem2Click() {}
void TForm1::TBItem3Click() {}
void TForm1::Getreg() {}
void TForm1::Populate() {}
void TForm1::Getini() {}

}  // namespace qs
