/*
 * Shows the form's models in a fixed-size window of native controls and feeds the user's input
 * back to the form. start() builds the window and attaches the toolkit; after that windowProc
 * passes messages to handle(), which starts the form's handlers inside run(). A run ends in
 * refresh(), which compares the models with what was last shown and sends the controls the
 * difference. Tree and lists ask for their text through notify(), and a long path is cut only
 * while its control paints. Handlers can pump messages, so this code must expect to be entered
 * again during a run.
 */
#include "ui_win32/main_window.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <unordered_set>

#include "ui_win32/control_ids.h"
#include "ui_win32/resource_ids.h"

namespace qs::win {

namespace {

constexpr int kProgressWidth = 350;
// Room a tree node's or a list cell's text leaves on its right, where the control would cut
// a wider text at its end.
constexpr int kCellPadding = 12;
constexpr int kPictureSize = 16;
constexpr int kTreeIndent = 19;
// Room a toolbar button needs beside its caption: the picture, the gap and the borders.
constexpr int kButtonChrome = kPictureSize + 14;
// Command ids of the blank gaps, clear of the buttons' own so that handle() ignores them;
// TB_SETBUTTONINFOA needs an id to find each gap by.
constexpr int kFirstGapCommand = 1101;

// Without WS_THICKFRAME or a maximize box the user cannot resize the window, which is why the
// controls are placed once and no message moves them later.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

MainWindow* windowOf(HWND window) {
  return reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The negative height asks for a character height in pixels; a positive one would count the font's
// internal leading as well. The caller owns the font.
HFONT makeFont(const char* face, int pixels) {
  return CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

// The face the system gave for a font, which is another one when the asked-for is missing.
bool hasFace(HDC dc, HFONT font, const char* face) {
  const HGDIOBJ old = SelectObject(dc, font);
  char got[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, got);
  SelectObject(dc, old);
  return lstrcmpiA(got, face) == 0;
}

int textWidth(HDC dc, HFONT font, std::string_view text) {
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

// The text cut with a trailing ellipsis so that it fits `width` pixels in `font`.
std::string fitEnd(HDC dc, HFONT font, const std::string& text, int width) {
  if (textWidth(dc, font, text) <= width) return text;
  // Takes bytes off the end one by one and measures again with the dots, so the dots are part of
  // the width. If not even they fit, the result is still "...".
  std::string cut = text;
  while (!cut.empty() && textWidth(dc, font, cut + "...") > width) cut.pop_back();
  return cut + "...";
}

std::string_view untilZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

// Each stored revision starts one behind its model's, so that the first refresh() finds buttons,
// tree and lists all changed and fills them.
MainWindow::MainWindow(TForm1& form, Win32Toolkit& toolkit, HINSTANCE instance)
    : form_(form),
      toolkit_(toolkit),
      instance_(instance),
      buttonsRevision_(form.buttons.revision() - 1),
      treeRevision_(form.TreeView1.revision() - 1),
      displayRevision_(form.lvdisplay.revision() - 1),
      patchRevision_(form.lvpatch.revision() - 1) {
  syncMessage_ = RegisterWindowMessageA(kSyncMessage);
  const HDC screen = GetDC(nullptr);
  dpi_ = std::max(96, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
}

// The toolkit is detached first, so that it no longer holds a callback into an object being torn
// down. The window goes before the image lists and fonts because its controls still use them.
// buttonFont_ may be the same handle as font_ and must then be deleted only once.
MainWindow::~MainWindow() {
  toolkit_.attach(nullptr, {});
  if (window_) DestroyWindow(window_);
  for (HIMAGELIST list : imageLists_) {
    if (list) ImageList_Destroy(list);
  }
  if (buttonFont_ && buttonFont_ != font_) DeleteObject(buttonFont_);
  if (font_) DeleteObject(font_);
}

// Returns false if the class or the window cannot be created. The order matters: the controls must
// exist before refresh() sends to them, and the toolkit needs its window before FormCreate runs,
// since a failure there opens an error box. The window is shown last, with its first contents in
// place.
bool MainWindow::start(int show) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &MainWindow::windowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon =
      static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(kProgramIcon), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(kProgramIcon),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kFormClass;
  if (!RegisterClassExA(&windowClass)) return false;

  RECT frame{0, 0, px(kClientWidth), px(kClientHeight)};
  AdjustWindowRectEx(&frame, kFormStyle, FALSE, 0);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // On a work area 1920 wide a window of 800 starts at (1920 - 800) / 2 = 560; adding work.left
  // keeps it clear of a taskbar at the left edge.
  const int left = work.left + (work.right - work.left - width) / 2;
  const int top = work.top + (work.bottom - work.top - height) / 2;
  // Passing this lets windowProc set window_ during WM_NCCREATE, before the call returns, so
  // messages sent later in the creation already find the object.
  window_ = CreateWindowExA(0, kFormClass, kFormCaption, kFormStyle, left, top, width, height,
                            nullptr, nullptr, instance_, this);
  if (!window_) return false;
  createControls();
  toolkit_.attach(window_, [this](Win32Toolkit::Refresh how) { refresh(how); });
  refresh();
  run([this] { form_.FormCreate(); });
  ShowWindow(window_, show);
  UpdateWindow(window_);
  SetFocus(statusBar_);
  return true;
}

void MainWindow::createControls() {
  font_ = makeFont("MS Sans Serif", px(11));
  createToolbar();
  createTree();
  lvdisplay_ = createList(kDisplayListId, {{"Name", 177}, {"Model", 176}, {"Script", 176}});
  SetWindowTextA(lvdisplay_, "lvdisplay");
  lvpatch_ = createList(kPatchListId, {{"Plugin/Save", 442}, {"Needs Patched", 87}});
  SetWindowTextA(lvpatch_, "lvpatch");
  createStatusBar();
}

// Builds an image list from pictures first to first + count - 1 of a strip of raw 32-bit pixels,
// one resource per size. When px(kPictureSize) gives 24, which ends at 2 and resource + 2 is
// loaded; 30 picks 24 too, as 32 would be too large. Returns null when the resource is missing.
// The caller must keep the list for ImageList_Destroy.
HIMAGELIST MainWindow::pictureList(int resource, int first, int count) const {
  // The strips hold the pictures at 16, 20, 24 and 32 pixels; take the largest that the
  // dpi's 16 pixels hold.
  static constexpr int kSizes[] = {16, 20, 24, 32};
  int which = 0;
  for (int i = 0; i < 4; ++i) {
    if (kSizes[i] <= px(kPictureSize)) which = i;
  }
  const int size = kSizes[which];
  const HRSRC found = FindResourceA(instance_, MAKEINTRESOURCEA(resource + which),
                                    MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return nullptr;
  const auto* pixels = static_cast<const uint8_t*>(LockResource(LoadResource(instance_, found)));
  const size_t pictureBytes = static_cast<size_t>(size) * size * 4;
  const DWORD available = SizeofResource(instance_, found);
  // Only whole pictures count: at 16 pixels one takes 16 * 16 * 4 = 1024 bytes. The loop stops at
  // this number, so a short strip gives a shorter list and is not read past its end.
  const int pictures = static_cast<int>(available / pictureBytes);

  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32, count, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  // A negative height makes the rows run from top to bottom, so the first row copied becomes the
  // picture's top row.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  for (int p = first; p < pictures && p < first + count; ++p) {
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) continue;
    std::memcpy(bits, pixels + static_cast<size_t>(p) * pictureBytes, pictureBytes);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  return list;
}

// Chooses the button font, loads the pictures, adds the buttons and then sets their widths.
// TB_BUTTONSTRUCTSIZE must come before any button is added, as the control learns the version of
// TBBUTTON from it, and so must the bitmap size.
void MainWindow::createToolbar() {
  toolbar_ = CreateWindowExA(
      0, TOOLBARCLASSNAMEA, "TBToolbar1",
      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
          CCS_NORESIZE | CCS_NOPARENTALIGN,
      0, 0, px(kClientWidth), px(kDockHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarId)), instance_, nullptr);
  SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);

  // Five equal buttons with the captions beside the pictures do not fit in the form's face:
  // a narrower face, then smaller sizes of it, the first in which the widest caption fits.
  const int slot = toolbarButtonRoom([this](int length) { return px(length); }) / kButtonCount;
  const HDC dc = GetDC(window_);
  auto widest = [&](HFONT font) {
    int most = 0;
    for (const std::string_view caption : kButtonCaptions) {
      most = std::max(most, textWidth(dc, font, caption));
    }
    return most + px(kButtonChrome);
  };
  int buttonWidth = slot;
  buttonFont_ = nullptr;
  if (widest(font_) <= slot) {
    buttonFont_ = font_;
    buttonWidth = widest(font_);
  }
  // Tries the sizes of one face before the next face. The test of buttonFont_ in the inner loop
  // stops both loops once a candidate fits; a rejected font is deleted at once, and a kept one
  // belongs to buttonFont_.
  for (const char* face : {"Liberation Sans Narrow", "Arial Narrow"}) {
    for (int pixels = px(11); !buttonFont_ && pixels >= px(8); --pixels) {
      const HFONT candidate = makeFont(face, pixels);
      // CreateFontA gives a substitute for a missing face, so the name is checked; the smaller
      // sizes would be substitutes too, hence the break.
      if (!hasFace(dc, candidate, face)) {
        DeleteObject(candidate);
        break;
      }
      if (widest(candidate) <= slot) {
        buttonFont_ = candidate;
        buttonWidth = widest(candidate);
      } else {
        DeleteObject(candidate);
      }
    }
  }
  ReleaseDC(window_, dc);
  // No narrow face at all: the form's face, its captions cut with an ellipsis.
  if (!buttonFont_) buttonFont_ = font_;
  SendMessageA(toolbar_, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), FALSE);

  // The strip holds the normal, disabled and hot forms one after another.
  for (size_t form = 0; form < 3; ++form) {
    imageLists_[form] =
        pictureList(kToolbarPictures, static_cast<int>(form) * kButtonCount, kButtonCount);
  }
  int pictureSize = 0;
  int unused = 0;
  ImageList_GetIconSize(imageLists_[0], &pictureSize, &unused);
  SendMessageA(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(pictureSize, pictureSize));
  SendMessageA(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imageLists_[0]));
  SendMessageA(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(imageLists_[1]));
  SendMessageA(toolbar_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(imageLists_[2]));
  SendMessageA(toolbar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(buttonWidth, px(kButtonHeight)));
  SendMessageA(toolbar_, TB_SETINDENT, static_cast<WPARAM>(px(kToolbarMargin)), 0);

  std::vector<TBBUTTON> items;
  // Zero-ended copies for iString. The array never moves its strings, so the c_str() pointers stay
  // good while items grows; it must live until TB_ADDBUTTONSA has been sent.
  std::array<std::string, kButtonCount> captions;
  int gaps = 0;
  for (int b = 0; b < kButtonCount; ++b) {
    captions[static_cast<size_t>(b)] = std::string(kButtonCaptions[static_cast<size_t>(b)]);
    TBBUTTON button{};
    button.iBitmap = b;
    button.idCommand = kFirstButtonCommand + b;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_BUTTON;
    button.iString = reinterpret_cast<INT_PTR>(captions[static_cast<size_t>(b)].c_str());
    items.push_back(button);
    if (b == TBItem3) {
      TBBUTTON line{};
      // For a separator iBitmap is its width in pixels, not a picture.
      line.iBitmap = px(kSeparatorWidth);
      line.fsStyle = BTNS_SEP;
      items.push_back(line);
    } else if (b != TBItem5) {
      // A blank gap: a button that is never enabled and shows nothing.
      TBBUTTON gap{};
      gap.iBitmap = I_IMAGENONE;
      gap.idCommand = kFirstGapCommand + gaps++;
      gap.fsStyle = BTNS_BUTTON;
      gap.iString = -1;
      items.push_back(gap);
    }
  }
  SendMessageA(toolbar_, TB_ADDBUTTONSA, items.size(), reinterpret_cast<LPARAM>(items.data()));
  TBBUTTONINFOA size{};
  size.cbSize = sizeof size;
  size.dwMask = TBIF_SIZE;
  for (int b = 0; b < kButtonCount; ++b) {
    size.cx = static_cast<WORD>(buttonWidth);
    SendMessageA(toolbar_, TB_SETBUTTONINFOA, static_cast<WPARAM>(kFirstButtonCommand + b),
                 reinterpret_cast<LPARAM>(&size));
  }
  for (int g = 0; g < gaps; ++g) {
    size.cx = static_cast<WORD>(px(kBlankGap));
    SendMessageA(toolbar_, TB_SETBUTTONINFOA, static_cast<WPARAM>(kFirstGapCommand + g),
                 reinterpret_cast<LPARAM>(&size));
  }
}

// The tree has no horizontal scroll bar, so nodeText() shortens long paths while it paints.
// treeProc is hooked in to tell painting from other requests and to pass mouse presses to the
// form.
void MainWindow::createTree() {
  tree_ =
      CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "TreeView1",
                      WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP | TVS_NOHSCROLL,
                      0, px(kTreeTop), px(kClientWidth), px(kPaneHeight), window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTreeId)), instance_, nullptr);
  SendMessageA(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  imageLists_[3] = pictureList(kTreePictures, 0, 2);
  SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageLists_[3]));
  SendMessageA(tree_, TVM_SETINDENT, static_cast<WPARAM>(px(kTreeIndent)), 0);
  SetWindowSubclass(tree_, &MainWindow::treeProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// LVS_OWNERDATA means the control stores no rows: refreshList() gives it a count, and notify()
// answers for the cells it needs. The list starts without WS_VISIBLE; refreshList() shows it when
// the model says so.
HWND MainWindow::createList(int id, const std::vector<std::pair<const char*, int>>& columns) {
  const HWND list = CreateWindowExA(
      WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
      WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, 0,
      px(kListTop), px(kClientWidth), px(kPaneHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  int index = 0;
  for (const auto& [caption, width] : columns) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = px(width);
    column.pszText = const_cast<char*>(caption);
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index++),
                 reinterpret_cast<LPARAM>(&column));
  }
  SetWindowSubclass(list, &MainWindow::listProc, 1, reinterpret_cast<DWORD_PTR>(this));
  return list;
}

// The progress bar is a child of the status bar, laid over panel 0. The panels must be set before
// SB_GETRECT is asked, or the rectangle would not be that of the panel.
void MainWindow::createStatusBar() {
  statusBar_ = CreateWindowExA(
      0, STATUSCLASSNAMEA, "",
      WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, px(kStatusTop),
      px(kClientWidth), px(kStatusHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), instance_, nullptr);
  SetWindowTextA(statusBar_, "mxStatusBar1");
  SendMessageA(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // The last panel runs to the window's edge, where it is cut.
  int parts[2] = {px(kProgressWidth), -1};
  SendMessageA(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
  RECT part{};
  SendMessageA(statusBar_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
  progress_ = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, part.left,
                              part.top, part.right - part.left, part.bottom - part.top, statusBar_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)), instance_,
                              nullptr);
}

// The form's handlers run in here so that no exception of theirs reaches the system's code. A
// failure is shown in an error box, after a refresh so that the window behind it is up to date;
// the outer try covers a failing refresh or box. Runs can nest when a handler pumps messages, and
// runDepth_ counts them.
void MainWindow::run(const std::function<void()>& handler) noexcept {
  ++runDepth_;
  try {
    try {
      handler();
    } catch (const std::exception& error) {
      refresh();
      toolkit_.showError(error.what());
    } catch (...) {
      refresh();
      toolkit_.showError(kUnknownFailure);
    }
    refresh();
  } catch (...) {
    // The error box itself failed; nothing is left to tell it with.
    OutputDebugStringA("QSPatcher: a failure could not be shown\n");
  }
  // Only the outermost run answers a waiting sync, since before that a command is still in
  // progress. pendingSync_ holds one cookie, a later one replacing an earlier, and 0 means none.
  if (--runDepth_ == 0 && pendingSync_) {
    const LPARAM cookie = pendingSync_;
    pendingSync_ = 0;
    sync(cookie);
  }
}

void MainWindow::sync(LPARAM cookie) {
  if (runDepth_ > 0) {
    pendingSync_ = cookie;
  } else if (window_) {
    SetPropA(window_, kSyncProperty, reinterpret_cast<HANDLE>(cookie));
  }
}

// While a run is on, WM_CLOSE only records the wish to close, so it is carried out here. A click
// nested in another run finds running() still true and leaves the closing to the outer click.
void MainWindow::click(Button which) {
  run([this, which] { form_.click(which); });
  // A close asked for during the run waited for the run to end.
  if (form_.closeRequested() && !form_.running() && window_) DestroyWindow(window_);
}

void MainWindow::popupCommand(void (TForm1::*command)()) {
  // Both items stay enabled; during a run the loops need the tree and lvpatch as they are.
  if (form_.running()) return;
  run([this, command] { (form_.*command)(); });
}

// Compares the models with what was last shown and sends the difference. A full refresh always
// looks at the list rows; a live one, from inside a run, does so only on the first refresh or when
// kLiveListInterval milliseconds have passed, so that redrawing does not slow the handler. Does
// nothing once the window is gone.
void MainWindow::refresh(Win32Toolkit::Refresh how) {
  if (!window_) return;
  if (form_.buttons.revision() != buttonsRevision_) {
    buttonsRevision_ = form_.buttons.revision();
    for (int b = 0; b < kButtonCount; ++b) {
      SendMessageA(toolbar_, TB_ENABLEBUTTON, static_cast<WPARAM>(kFirstButtonCommand + b),
                   MAKELPARAM(form_.buttons.enabled(static_cast<Button>(b)) ? TRUE : FALSE, 0));
    }
  }
  refreshTree();
  const uint64_t now = GetTickCount64();
  const bool rows = how == Win32Toolkit::Refresh::Full || firstRefresh_ ||
                    now - lastListRefresh_ >= kLiveListInterval;
  const bool live = how == Win32Toolkit::Refresh::Live;
  refreshList(lvdisplay_, form_.lvdisplay, displayRevision_, rows, live);
  refreshList(lvpatch_, form_.lvpatch, patchRevision_, rows, live);
  if (rows) lastListRefresh_ = now;
  firstRefresh_ = false;
  refreshStatusBar(live);
}

void MainWindow::refreshList(HWND list, const ReportList& model, uint64_t& revision, bool rows,
                             bool live) {
  // Emptied before it shows: drawing the rows it had would read them in order.
  const bool deferred = live && model.rowsOutOfOrder() > kLiveOrderLimit;
  // A live list whose rows are too far out of order is emptied once and marked with kRowsDeferred.
  // That value must never be a real revision, or the later refill would be skipped.
  if (deferred && revision != kRowsDeferred) {
    SendMessageA(list, LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL);
    revision = kRowsDeferred;
  }
  const bool visible = (GetWindowLongPtrA(list, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible != model.visible()) ShowWindow(list, model.visible() ? SW_SHOWNA : SW_HIDE);
  // Leaving without storing the revision keeps the change pending, so a later refresh still takes
  // it in.
  if (deferred || !rows || model.revision() == revision) return;
  revision = model.revision();
  const auto count = static_cast<WPARAM>(std::min<size_t>(model.rowCount(), INT_MAX));
  // Setting the count keeps the scroll position; the repaint is asked for separately because cells
  // can change while the count stays the same.
  SendMessageA(list, LVM_SETITEMCOUNT, count, LVSICF_NOSCROLL);
  InvalidateRect(list, nullptr, FALSE);
}

std::string MainWindow::fitPath(HWND control, std::string_view path, int width) const {
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, font_);
  std::string shown = elidePath(path, width, [dc](std::string_view text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  });
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return shown;
}

std::string MainWindow::cellText(HWND list, const ReportList& model, int row, int column) const {
  // A handler that ran inside a pump may have emptied the list since the last refresh.
  if (row < 0 || static_cast<size_t>(row) >= model.rowCount() || column < 0) return {};
  const std::string_view text =
      untilZero(model.cell(static_cast<size_t>(row), static_cast<size_t>(column)));
  // Only the first column of lvpatch is shortened, and only while it paints; any other request
  // gets the whole text, so whoever reads the control sees full paths. fitting_ makes a request
  // that arrives during the measuring return the whole text too, instead of measuring again.
  if (list != lvpatch_ || column != 0 || !listPainting_ || fitting_) return std::string(text);
  fitting_ = true;
  // The list pads its cells on either side; a text wider than what is left it cuts at the end.
  const int width =
      static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0)) - px(kCellPadding);
  std::string shown = fitPath(list, text, width);
  fitting_ = false;
  return shown;
}

// Gives the whole text unless the tree is painting. Then the room runs from the text's left edge
// to the client's right edge, less the padding: with 60, 500 and 12 that is 428 pixels.
// TVM_GETITEMRECT may itself ask for the text, and fitting_ ends that recursion. If no rectangle
// comes back the text stays whole. An unknown item gives an empty string.
std::string MainWindow::nodeText(HTREEITEM item) const {
  const auto found = nodes_.find(item);
  if (found == nodes_.end()) return {};
  const std::string& text = found->second->text;
  if (!treePainting_ || fitting_) return text;
  fitting_ = true;
  // The message takes the item in the rectangle's place.
  RECT place{};
  std::memcpy(&place, &item, sizeof item);
  std::string shown = text;
  if (SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place))) {
    RECT client{};
    GetClientRect(tree_, &client);
    shown = fitPath(tree_, text, client.right - place.left - px(kCellPadding));
  }
  fitting_ = false;
  return shown;
}

void MainWindow::refreshStatusBar(bool live) {
  const StatusBar& model = form_.mxStatusBar1;
  const int64_t max = model.progressMax();
  // An empty module: an empty bar.
  int range = 1;
  int position = 0;
  if (max > 0) {
    // The model counts in 64 bits and the control in int, so both numbers are divided by the same
    // scale: a maximum of 5,000,000,000 gives scale 3 and range 1,666,666,666, while anything
    // below INT_MAX gives scale 1 and stays exact.
    const int64_t scale = max / INT_MAX + 1;
    range = static_cast<int>(max / scale);
    position = static_cast<int>(std::clamp<int64_t>(model.progressPosition(), 0, max) / scale);
  }
  if (range != shownRange_) {
    SendMessageA(progress_, PBM_SETRANGE32, 0, range);
    shownRange_ = range;
    shownPosition_ = -1;
  }
  // A live refresh moves the bar only once its fill grows by a pixel: each move repaints it,
  // which under load costs the pump more than the walk does between two pumps.
  if (position != shownPosition_) {
    RECT bar{};
    GetClientRect(progress_, &bar);
    // On a bar 350 pixels wide with a range of 3500, a step from 100 to 104 stays at 10 pixels and
    // is left out in a live refresh. shownPosition_ then keeps 100, so small steps add up: 106
    // gives 11 and is sent.
    const auto fill = [&](int at) { return MulDiv(at, bar.right - bar.left, range); };
    if (!live || fill(position) != fill(shownPosition_)) {
      SendMessageA(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
      shownPosition_ = position;
    }
  }
  if (model.text() != statusText_) {
    statusText_ = model.text();
    RECT part{};
    SendMessageA(statusBar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    RECT client{};
    GetClientRect(statusBar_, &client);
    const int width = std::min(part.right, client.right) - part.left - px(6);
    const HDC dc = GetDC(statusBar_);
    // A tab before the text centres it in its panel.
    const std::string shown = "\t" + fitEnd(dc, font_, std::string(untilZero(statusText_)), width);
    ReleaseDC(statusBar_, dc);
    SendMessageA(statusBar_, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

// Deleting a tree item deletes its descendants too, so their handles must leave nodes_ as well; a
// stale handle could come back for a new item.
void MainWindow::forget(const Shown& shown) {
  nodes_.erase(shown.item);
  for (const Shown& child : shown.children) forget(child);
}

void MainWindow::fillItem(Shown& shown, const TreeNode& node) {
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

// Makes the items under parent match nodes, then does the same for the children of each, and keeps
// the items that stay so that their folding survives. After the insertions shown[i] stands for
// nodes[i], which the last loop relies on.
void MainWindow::reconcile(HTREEITEM parent, std::vector<Shown>& shown,
                           const std::vector<std::unique_ptr<TreeNode>>& nodes) {
  auto alignedWith = [&] {
    if (shown.size() > nodes.size()) return false;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].node != nodes[i].get()) return false;
    }
    return true;
  };
  auto drop = [&](Shown& gone) {
    forget(gone);
    SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(gone.item));
  };
  // Nodes only ever come at the end or go: keep the items of the nodes that stay.
  if (!alignedWith()) {
    // Nodes are compared by address. With A, B, C shown and A, C, D wanted, B is dropped, A and C
    // are kept, and D is added by the loop further down.
    std::unordered_set<const TreeNode*> wanted;
    for (const auto& node : nodes) wanted.insert(node.get());
    std::vector<Shown> kept;
    for (Shown& item : shown) {
      if (wanted.count(item.node)) {
        kept.push_back(std::move(item));
      } else {
        drop(item);
      }
    }
    shown = std::move(kept);
    if (!alignedWith()) {
      // The kept items are in another order than the nodes, so this level is dropped whole and
      // built again.
      for (Shown& item : shown) drop(item);
      shown.clear();
    }
  }
  for (size_t i = shown.size(); i < nodes.size(); ++i) {
    const TreeNode& node = *nodes[i];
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
  for (size_t i = 0; i < nodes.size(); ++i) {
    fillItem(shown[i], *nodes[i]);
    // Children come before TVM_EXPAND, which does nothing for an item without any.
    reconcile(shown[i].item, shown[i].children, nodes[i]->children);
    // The model only ever expands; what the user folds by hand stays folded.
    if (nodes[i]->expanded && !shown[i].expanded && !shown[i].children.empty()) {
      shown[i].expanded = true;
      SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(shown[i].item));
    }
  }
}

void MainWindow::refreshTree() {
  const ModuleTree& tree = form_.TreeView1;
  if (tree.revision() == treeRevision_) return;
  treeRevision_ = tree.revision();
  // Tells notify() to ignore the selection changes that this update causes, which would otherwise
  // be written back to the model as if the user had made them.
  refreshing_ = true;
  reconcile(nullptr, shownTree_, tree.topLevel());
  HTREEITEM selected = nullptr;
  for (const auto& [item, node] : nodes_) {
    if (node == tree.selected()) selected = item;
  }
  SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
  refreshing_ = false;
}

// nodes_ can lag behind the model until the next refresh, so the node must also still be found in
// the model's tree; a null return covers both an unknown item and a node that has gone.
TreeNode* MainWindow::nodeOf(HTREEITEM item) const {
  const auto found = nodes_.find(item);
  if (found == nodes_.end() || form_.TreeView1.indexOf(found->second) < 0) return nullptr;
  return const_cast<TreeNode*>(found->second);
}

TreeNode* MainWindow::nodeAt(POINT client) const {
  TVHITTESTINFO hit{};
  hit.pt = client;
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Anywhere on a node's row, as the row is what the pointer is over.
  if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT))) {
    return nullptr;
  }
  return nodeOf(hit.hItem);
}

LRESULT CALLBACK MainWindow::treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<MainWindow*>(data);
  try {
    if (self && self->tree_ == tree) return self->treeMessage(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
  }
  return DefSubclassProc(tree, message, wParam, lParam);
}

// listPainting_ is true just while lvpatch draws, which is how cellText() tells a request for
// drawing from others. WM_PRINTCLIENT counts as well, so a printed image of the list has the same
// shortened paths.
LRESULT CALLBACK MainWindow::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<MainWindow*>(data);
  if (self && list == self->lvpatch_ && (message == WM_PAINT || message == WM_PRINTCLIENT)) {
    self->listPainting_ = true;
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    self->listPainting_ = false;
    return result;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

LRESULT MainWindow::treeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts through short keep the sign: a packed 0xFFFF is -1, not 65535, as coordinates may
  // lie left of or above the tree.
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      treePainting_ = true;
      const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
      treePainting_ = false;
      return result;
    }
    case WM_RBUTTONDOWN: {
      // The form decides what a right press selects, then the popup opens, anywhere on
      // the tree; the tree's own right-press handling stays out.
      TreeNode* node = nodeAt(at);
      run([&] { form_.TreeView1MouseDown(MouseButton::Right, node); });
      POINT screen = at;
      ClientToScreen(tree_, &screen);
      const HMENU popup = CreatePopupMenu();
      AppendMenuA(popup, MF_STRING, kRemoveSelectedCommand, "Remove Selected");
      AppendMenuA(popup, MF_STRING, kRemoveAllCommand, "Remove All");
      TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, screen.x, screen.y, 0,
                     window_, nullptr);
      DestroyMenu(popup);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // The tree goes first, so a selection it makes while handling the press has reached the
      // model through notify() before the form hears of the press.
      const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
      TreeNode* node = nodeAt(at);
      const MouseButton button =
          message == WM_LBUTTONDOWN ? MouseButton::Left : MouseButton::Middle;
      run([&] { form_.TreeView1MouseDown(button, node); });
      return result;
    }
    default:
      return DefSubclassProc(tree_, message, wParam, lParam);
  }
}

// WM_NCCREATE brings the pointer given to CreateWindowExA; it is stored with the window for later
// messages. Messages that arrive earlier, such as WM_GETMINMAXINFO, find no object and take the
// default way.
LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  MainWindow* self = windowOf(window);
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  try {
    return self->handle(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind into the system's code.
    return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The test for 0 matters because WM_NULL is 0 too: had the registration failed, such a message
  // would pass for a sync.
  if (message == syncMessage_ && syncMessage_ != 0) {
    sync(lParam);
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      const int command = LOWORD(wParam);
      if (command >= kFirstButtonCommand && command < kFirstButtonCommand + kButtonCount) {
        click(static_cast<Button>(command - kFirstButtonCommand));
      } else if (command == kRemoveSelectedCommand) {
        popupCommand(&TForm1::Removefromlist1Click);
      } else if (command == kRemoveAllCommand) {
        popupCommand(&TForm1::RemoveAll1Click);
      }
      return 0;
    }
    case WM_NOTIFY:
      return notify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
    case WM_CLOSE:
      if (form_.running()) {
        // The module in hand finishes first; click() closes once the run has ended.
        form_.requestClose();
        return 0;
      }
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      // The last message the window gets. Clearing window_ and the stored pointer makes refresh(),
      // click() and the destructor leave the dead handle alone; the copy in gone is needed for the
      // calls that follow.
      const HWND gone = window_;
      RemovePropA(gone, kSyncProperty);
      window_ = nullptr;
      SetWindowLongPtrA(gone, GWLP_USERDATA, 0);
      return DefWindowProcA(gone, message, wParam, lParam);
    }
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

LRESULT MainWindow::notify(const NMHDR& header, LPARAM lParam) {
  switch (header.code) {
    case TTN_GETDISPINFOA: {
      // The caption is the tooltip, except on "Open Active Plugins", which shows none.
      auto& info = *reinterpret_cast<NMTTDISPINFOA*>(lParam);
      const auto command = static_cast<int>(header.idFrom);
      // Set to empty first, so that TBItem3 and any id outside the buttons' range give an empty
      // tip. lstrcpynA cuts the caption to the buffer and ends it with a zero.
      info.szText[0] = '\0';
      info.lpszText = info.szText;
      if (command >= kFirstButtonCommand && command < kFirstButtonCommand + kButtonCount &&
          command != kFirstButtonCommand + TBItem3) {
        const std::string_view caption =
            kButtonCaptions[static_cast<size_t>(command - kFirstButtonCommand)];
        lstrcpynA(info.szText, std::string(caption).c_str(), sizeof info.szText);
      }
      return 0;
    }
    case TTN_GETDISPINFOW: {
      auto& info = *reinterpret_cast<NMTTDISPINFOW*>(lParam);
      const auto command = static_cast<int>(header.idFrom);
      info.szText[0] = L'\0';
      info.lpszText = info.szText;
      if (command >= kFirstButtonCommand && command < kFirstButtonCommand + kButtonCount &&
          command != kFirstButtonCommand + TBItem3) {
        const std::string caption(
            kButtonCaptions[static_cast<size_t>(command - kFirstButtonCommand)]);
        MultiByteToWideChar(CP_ACP, 0, caption.c_str(), -1, info.szText,
                            static_cast<int>(sizeof info.szText / sizeof info.szText[0]));
      }
      return 0;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      if (header.hwndFrom == tree_ && !refreshing_) {
        const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(lParam);
        form_.TreeView1.select(nodeOf(change.itemNew.hItem));
        treeRevision_ = form_.TreeView1.revision();
      }
      return 0;
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW: {
      const ReportList* model = header.hwndFrom == lvdisplay_ ? &form_.lvdisplay
                                : header.hwndFrom == lvpatch_ ? &form_.lvpatch
                                                              : nullptr;
      if (!model) return 0;
      auto& item = reinterpret_cast<NMLVDISPINFOA*>(lParam)->item;
      if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
      cellBuffer_ = cellText(header.hwndFrom, *model, item.iItem, item.iSubItem);
      if (header.code == LVN_GETDISPINFOA) {
        lstrcpynA(item.pszText, cellBuffer_.c_str(), item.cchTextMax);
      } else {
        auto& wide = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        // A return of 0 means the text did not fit or could not be converted; the last place is
        // then set to zero so that the control reads an ended string.
        if (MultiByteToWideChar(CP_ACP, 0, cellBuffer_.c_str(), -1, wide.pszText,
                                wide.cchTextMax) == 0) {
          wide.pszText[wide.cchTextMax - 1] = L'\0';
        }
      }
      return 0;
    }
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW: {
      if (header.hwndFrom != tree_) return 0;
      auto& item = reinterpret_cast<NMTVDISPINFOA*>(lParam)->item;
      if (!(item.mask & TVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
      // Pointed to rather than copied: the tree's own buffer may be shorter than a path.
      cellBuffer_ = nodeText(item.hItem);
      if (header.code == TVN_GETDISPINFOA) {
        // The pointer must stay good after this returns, hence a member as buffer; it lasts until
        // the next text request overwrites it.
        item.pszText = cellBuffer_.data();
      } else {
        auto& wide = reinterpret_cast<NMTVDISPINFOW*>(lParam)->item;
        // The first call only counts, the ending zero included: "abc" gives 4. Should it fail with
        // 0, the buffer still holds one zero, an empty string.
        const int length = MultiByteToWideChar(CP_ACP, 0, cellBuffer_.c_str(), -1, nullptr, 0);
        wideBuffer_.assign(static_cast<size_t>(std::max(length, 1)), L'\0');
        MultiByteToWideChar(CP_ACP, 0, cellBuffer_.c_str(), -1, wideBuffer_.data(), length);
        wide.pszText = wideBuffer_.data();
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace qs::win
