#include "ui_win32/module_tree_view.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "control/form_layout.h"
#include "control/presenter.h"
#include "ui_win32/control_ids.h"
#include "ui_win32/pictures.h"
#include "ui_win32/resource_ids.h"

namespace qs::win {

namespace {

// Room a node's text leaves on its right, where the control would cut a wider text at its end.
constexpr int kCellPadding = 12;
// The tooltip stands below and right of the pointer, clear of its picture.
constexpr int kTipOffset = 16;

}  // namespace

ModuleTreeView::~ModuleTreeView() {
  if (tip_) DestroyWindow(tip_);
  if (pictures_) ImageList_Destroy(pictures_);
}

void ModuleTreeView::create() {
  tree_ =
      context_.create(WC_TREEVIEWA, "TreeView1",
                      WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | TVS_NOHSCROLL | TVS_NOTOOLTIPS,
                      WS_EX_CLIENTEDGE, 0, kTreeTop, kClientWidth, kPaneHeight, kTreeId);
  pictures_ = pictureList(context_.instance, context_.dpi, kTreePictures, 0, 2);
  SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(pictures_));
  SendMessageA(tree_, TVM_SETINDENT, static_cast<WPARAM>(context_.px(kTreeIndent)), 0);
  SetWindowSubclass(tree_, &ModuleTreeView::treeProc, 1, reinterpret_cast<DWORD_PTR>(this));

  // The tree control cuts a row at its end only; the middle cut is drawn here, so the
  // whole path is told here too.
  tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0,
                         0, context_.form, nullptr, context_.instance, nullptr);
  SendMessageA(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(context_.font), FALSE);
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = context_.form;
  tool.uId = reinterpret_cast<UINT_PTR>(tree_);
  tool.lpszText = const_cast<char*>("");
  SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void ModuleTreeView::forget(const Shown& shown) {
  nodes_.erase(shown.item);
  for (const Shown& child : shown.children) forget(child);
}

void ModuleTreeView::drop(const Shown& shown) {
  forget(shown);
  SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(shown.item));
}

void ModuleTreeView::fillItem(Shown& shown, const TreeNode& node) {
  TVITEMA item{};
  item.hItem = shown.item;
  if (shown.text != node.text) {
    shown.text = node.text;
    // Asked for again, so that the tree measures it anew.
    item.mask |= TVIF_TEXT;
    item.pszText = LPSTR_TEXTCALLBACKA;
  }
  if (shown.image != node.imageIndex || shown.selectedImage != node.selectedIndex) {
    shown.image = node.imageIndex;
    shown.selectedImage = node.selectedIndex;
    item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.iImage = node.imageIndex;
    item.iSelectedImage = node.selectedIndex;
  }
  if (item.mask) SendMessageA(tree_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

void ModuleTreeView::insert(HTREEITEM parent, std::vector<Shown>& shown, const TreeNode& node) {
  Shown added;
  added.node = &node;
  added.text = node.text;
  added.image = node.imageIndex;
  added.selectedImage = node.selectedIndex;
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // Given when asked for: whole, or cut while the tree draws it.
  insert.item.pszText = LPSTR_TEXTCALLBACKA;
  insert.item.iImage = node.imageIndex;
  insert.item.iSelectedImage = node.selectedIndex;
  added.item = reinterpret_cast<HTREEITEM>(
      SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
  nodes_[added.item] = &node;
  shown.push_back(std::move(added));
}

void ModuleTreeView::reconcile(HTREEITEM parent, std::vector<Shown>& shown,
                               const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  std::vector<const TreeNode*> shownNodes;
  for (const Shown& item : shown) shownNodes.push_back(item.node);
  const MirrorPlan plan = planMirror(shownNodes, nodes);
  if (plan.rebuild) {
    for (const Shown& item : shown) drop(item);
    shown.clear();
  } else {
    for (auto at = plan.dropped.rbegin(); at != plan.dropped.rend(); ++at) {
      drop(shown[*at]);
      shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*at));
    }
  }
  for (size_t i = plan.appendFrom; i < nodes.size(); ++i) insert(parent, shown, *nodes[i]);
  for (size_t i = 0; i < nodes.size(); ++i) {
    fillItem(shown[i], *nodes[i]);
    reconcile(shown[i].item, shown[i].children, nodes[i]->children);
    if (expandShown(*nodes[i], shown[i].expanded) && !shown[i].children.empty()) {
      shown[i].expanded = true;
      SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(shown[i].item));
    }
  }
}

void ModuleTreeView::refresh() {
  const ModuleTree& tree = form_.TreeView1;
  if (tree.revision() == revision_) return;
  revision_ = tree.revision();
  refreshing_ = true;
  reconcile(nullptr, shown_, tree.topLevel());
  HTREEITEM selected = nullptr;
  for (const auto& [item, node] : nodes_) {
    if (node == tree.selected()) selected = item;
  }
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
  refreshing_ = false;
  hideTip();
}

TreeNode* ModuleTreeView::nodeOf(HTREEITEM item) const {
  const auto found = nodes_.find(item);
  if (found == nodes_.end() || form_.TreeView1.indexOf(found->second) < 0) return nullptr;
  return const_cast<TreeNode*>(found->second);
}

HTREEITEM ModuleTreeView::itemAt(POINT client) const {
  TVHITTESTINFO hit{};
  hit.pt = client;
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Anywhere on a node's row, as the row is what the pointer is over.
  if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT))) {
    return nullptr;
  }
  return hit.hItem;
}

std::string ModuleTreeView::nodeText(HTREEITEM item, bool asDrawn) const {
  const auto found = nodes_.find(item);
  if (found == nodes_.end()) return {};
  const std::string& text = found->second->text;
  if (!asDrawn || fitting_) return text;
  fitting_ = true;
  // The message takes the item in the rectangle's place.
  RECT place{};
  std::memcpy(&place, &item, sizeof item);
  std::string shown = text;
  if (SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place))) {
    RECT client{};
    GetClientRect(tree_, &client);
    shown =
        fitPath(tree_, context_.font, text, client.right - place.left - context_.px(kCellPadding));
  }
  fitting_ = false;
  return shown;
}

void ModuleTreeView::hideTip() {
  if (!tipItem_) return;
  tipItem_ = nullptr;
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = context_.form;
  tool.uId = reinterpret_cast<UINT_PTR>(tree_);
  SendMessageA(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void ModuleTreeView::showTip(POINT client) {
  const HTREEITEM item = itemAt(client);
  if (item == tipItem_) return;
  hideTip();
  if (!item) return;
  const std::string whole = nodeText(item, false);
  if (nodeText(item, true) == whole) return;
  tipItem_ = item;
  tipText_ = std::string(untilZero(whole));
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = context_.form;
  tool.uId = reinterpret_cast<UINT_PTR>(tree_);
  tool.lpszText = tipText_.data();
  SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
  POINT screen{client.x + context_.px(kTipOffset), client.y + context_.px(kTipOffset)};
  ClientToScreen(tree_, &screen);
  SendMessageA(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
  SendMessageA(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void ModuleTreeView::openPopup(POINT screen) {
  hideTip();
  const HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, kRemoveSelectedCommand, std::string(kPopupCaptions[0]).c_str());
  AppendMenuA(popup, MF_STRING, kRemoveAllCommand, std::string(kPopupCaptions[1]).c_str());
  TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0,
                 context_.form, nullptr);
  DestroyMenu(popup);
}

void ModuleTreeView::openPopupAtKeyboard() {
  // Below the selected row, as the keyboard's popup opens, or at the tree's corner.
  POINT at{0, 0};
  const auto selected =
      reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  RECT place{};
  std::memcpy(&place, &selected, sizeof selected);
  if (selected && SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place))) {
    at = {place.left, place.bottom};
  }
  ClientToScreen(tree_, &at);
  openPopup(at);
}

LRESULT CALLBACK ModuleTreeView::treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<ModuleTreeView*>(data);
  try {
    if (self && self->tree_ == tree) return self->treeMessage(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
  }
  return DefSubclassProc(tree, message, wParam, lParam);
}

LRESULT ModuleTreeView::treeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      painting_ = true;
      const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
      painting_ = false;
      return result;
    }
    case WM_RBUTTONDOWN: {
      // The form decides what a right press selects; the tree's own right-press handling
      // (a loop of its own until the release) stays out.
      TreeNode* node = nodeOf(itemAt(at));
      context_.run([&] { form_.TreeView1MouseDown(MouseButton::Right, node); });
      gesture_.pressed();
      return 0;
    }
    case WM_RBUTTONUP: {
      RECT client{};
      GetClientRect(tree_, &client);
      releaseOpens_ = gesture_.released(PtInRect(&client, at) != FALSE);
      // As the system's own default does: the release asks for the popup.
      POINT screen = at;
      ClientToScreen(tree_, &screen);
      SendMessageA(tree_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree_),
                   MAKELPARAM(screen.x, screen.y));
      return 0;
    }
    case WM_CONTEXTMENU: {
      // From the keyboard (the Menu key, Shift+F10) the place is -1, -1.
      if (lParam == -1) {
        openPopupAtKeyboard();
      } else if (std::exchange(releaseOpens_, false)) {
        openPopup(at);
      }
      return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // Shift+F10 asks for the popup as the Menu key does; the system would take F10 for
      // the menu bar's key instead.
      if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
        SendMessageA(tree_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree_), -1);
        return 0;
      }
      return DefSubclassProc(tree_, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      hideTip();
      const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
      TreeNode* node = nodeOf(itemAt(at));
      const MouseButton button =
          message == WM_LBUTTONDOWN ? MouseButton::Left : MouseButton::Middle;
      context_.run([&] { form_.TreeView1MouseDown(button, node); });
      return result;
    }
    case WM_MOUSEMOVE: {
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, tree_, HOVER_DEFAULT};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      if (tipItem_ && itemAt(at) != tipItem_) hideTip();
      return DefSubclassProc(tree_, message, wParam, lParam);
    }
    case WM_MOUSEHOVER: {
      tracking_ = false;
      showTip(at);
      return 0;
    }
    case WM_MOUSELEAVE: {
      tracking_ = false;
      hideTip();
      return DefSubclassProc(tree_, message, wParam, lParam);
    }
    default:
      return DefSubclassProc(tree_, message, wParam, lParam);
  }
}

bool ModuleTreeView::notify(const NMHDR& header, LPARAM lParam) {
  if (header.hwndFrom != tree_) return false;
  switch (header.code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      if (!refreshing_) {
        const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(lParam);
        form_.TreeView1.select(nodeOf(change.itemNew.hItem));
        revision_ = form_.TreeView1.revision();
      }
      return true;
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW: {
      auto& item = reinterpret_cast<NMTVDISPINFOA*>(lParam)->item;
      if (!(item.mask & TVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return true;
      // Pointed to rather than copied: the tree's own buffer may be shorter than a path.
      buffer_ = nodeText(item.hItem, painting_);
      if (header.code == TVN_GETDISPINFOA) {
        item.pszText = buffer_.data();
      } else {
        auto& wide = reinterpret_cast<NMTVDISPINFOW*>(lParam)->item;
        const int length = MultiByteToWideChar(CP_ACP, 0, buffer_.c_str(), -1, nullptr, 0);
        wideBuffer_.assign(static_cast<size_t>(std::max(length, 1)), L'\0');
        MultiByteToWideChar(CP_ACP, 0, buffer_.c_str(), -1, wideBuffer_.data(), length);
        wide.pszText = wideBuffer_.data();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace qs::win
