#include "control/form.h"

namespace qs {

// Not built yet.
void TForm1::Removefromlist1Click() {}
void TForm1::RemoveAll1Click() {}
void TForm1::TreeView1MouseDown(MouseButton, TreeNode*) {}
bool TForm1::IsDuplicateName(const TreeNode*, std::string_view, bool) { return false; }

}  // namespace qs
