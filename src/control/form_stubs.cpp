// Operations not built yet; each moves to its own file when it is.
#include "control/form.h"

namespace qs {

void TForm1::FormCreate() {}
void TForm1::TBItem1Click() {}
void TForm1::TBItem2Click() {}
void TForm1::TBItem3Click() {}
void TForm1::TBItem4Click() {}
void TForm1::TBItem5Click() {}
void TForm1::Removefromlist1Click() {}
void TForm1::RemoveAll1Click() {}
void TForm1::TreeView1MouseDown(MouseButton, TreeNode*) {}
void TForm1::Getreg() {}
void TForm1::Populate() {}
void TForm1::Getini() {}
void TForm1::Scan() {}
bool TForm1::Scan2() { return false; }
bool TForm1::Save() { return false; }
bool TForm1::IsDuplicateName(const TreeNode*, std::string_view, bool) { return false; }

}  // namespace qs
