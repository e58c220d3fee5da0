#pragma once
// TreeView1 on Windows: a tree control kept in step with the ModuleTree model by refresh(),
// item for node, by the form's mirror plan. A right press goes to TreeView1MouseDown; the
// popup PopupMenu1 opens from WM_CONTEXTMENU: on the release of that press (the form's
// PopupGesture), or on the Menu key or Shift+F10. A row whose path is cut shows the whole
// path in a tooltip of its own.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "control/form.h"
#include "ui_win32/form_context.h"

namespace qs::win {

class ModuleTreeView {
 public:
  ModuleTreeView(TForm1& form, const FormContext& context) : form_(form), context_(context) {}
  ~ModuleTreeView();
  ModuleTreeView(const ModuleTreeView&) = delete;
  ModuleTreeView& operator=(const ModuleTreeView&) = delete;

  void create();
  void refresh();
  HWND handle() const { return tree_; }
  // The tree's notifications to the form; true when handled.
  bool notify(const NMHDR& header, LPARAM lParam);

 private:
  struct Shown {
    const TreeNode* node = nullptr;
    HTREEITEM item = nullptr;
    std::string text;
    int image = -1;
    int selectedImage = -1;
    bool expanded = false;
    std::vector<Shown> children;
  };

  static LRESULT CALLBACK treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR data);
  LRESULT treeMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void openPopup(POINT screen);
  void openPopupAtKeyboard();
  void reconcile(HTREEITEM parent, std::vector<Shown>& shown,
                 const std::vector<std::unique_ptr<TreeNode>>& nodes);
  void insert(HTREEITEM parent, std::vector<Shown>& shown, const TreeNode& node);
  void fillItem(Shown& shown, const TreeNode& node);
  void drop(const Shown& shown);
  void forget(const Shown& shown);
  TreeNode* nodeOf(HTREEITEM item) const;
  HTREEITEM itemAt(POINT client) const;
  // A node's whole text, or as it is drawn: cut to the tree's width.
  std::string nodeText(HTREEITEM item, bool asDrawn) const;
  // The tooltip of the row under the pointer: its whole path when the row shows it cut.
  void showTip(POINT client);
  void hideTip();

  TForm1& form_;
  const FormContext& context_;
  HWND tree_ = nullptr;
  HWND tip_ = nullptr;
  HIMAGELIST pictures_ = nullptr;
  std::vector<Shown> shown_;
  std::unordered_map<HTREEITEM, const TreeNode*> nodes_;
  uint64_t revision_ = UINT64_MAX;
  PopupGesture gesture_;
  bool releaseOpens_ = false;  // the last right release opens the popup
  bool refreshing_ = false;
  bool painting_ = false;  // the tree is drawing, and asks for the texts it draws
  mutable bool fitting_ = false;
  HTREEITEM tipItem_ = nullptr;
  bool tracking_ = false;
  std::string buffer_;
  std::wstring wideBuffer_;
  std::string tipText_;
};

}  // namespace qs::win
