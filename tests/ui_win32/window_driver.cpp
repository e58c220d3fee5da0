#include "window_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "ui_win32/control_ids.h"

namespace qs::test::win {

namespace {

using qs::win::kFirstButtonCommand;

// In milliseconds. A message not answered in this time gives the caller a result of 0 or an empty
// text, not an error.
constexpr UINT kSendTimeout = 10000;

// The predicate runs before the deadline is looked at, so even 0 ms gives it one try. Many callers
// pass predicates that also store what they found, which is why it is not called again after it
// succeeds.
template <class Predicate>
bool waitUntil(Predicate done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The offsets stay zero, so a move is relative and leaves the cursor where SetCursorPos put it,
// and a button event lands at that same place.
void mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

// Bit by bit, low bit first: 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is mixed in without a branch. Inverting on entry and exit lets an
// earlier result be passed as crc to continue it.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG and the zlib checksum want it: 0x01020304 is stored as 01 02
// 03 04.
void putBig(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data. The type must
// have exactly four characters.
void chunk(std::string& out, const char* type, const std::string& data) {
  putBig(out, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  putBig(out, crc32(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
}

// An RGB picture as a PNG whose pixels are stored, not compressed: no zlib needed.
std::string png(int width, int height, const std::string& rgbRows) {
  std::string raw;
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    // Each PNG row begins with its filter type; 0 means that the bytes follow unchanged.
    raw.push_back('\0');
    raw.append(rgbRows, static_cast<size_t>(y) * stride, stride);
  }
  std::string deflate = "\x78\x01";
  // A stored block gives its length in 16 bits, so the data is cut at 65535 bytes: 70000 bytes
  // become blocks of 65535 and 4465. The test for at == 0 gives empty data its one final block.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    // The low bit marks the last block and the zero bits above it mean stored. The length follows
    // low byte first, then its complement: 4465 is 0x1171, written 71 11 8E EE.
    deflate.push_back(at + length >= raw.size() ? '\x01' : '\x00');
    deflate.push_back(static_cast<char>(length & 0xFF));
    deflate.push_back(static_cast<char>(length >> 8));
    deflate.push_back(static_cast<char>(~length & 0xFF));
    deflate.push_back(static_cast<char>((~length >> 8) & 0xFF));
    deflate.append(raw, at, length);
    if (raw.empty()) break;
  }
  // The Adler-32 checksum that ends a zlib stream, taken over the raw rows with their filter
  // bytes, not over the block headers. The cast to uint8_t matters because char may be signed.
  uint32_t a = 1;
  uint32_t b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  putBig(deflate, (b << 16) | a);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBig(header, static_cast<uint32_t>(width));
  putBig(header, static_cast<uint32_t>(height));
  // Eight bits a channel, RGB colour, then the standard compression, filter and no interlacing.
  // The explicit length is needed because the string would otherwise end at its first zero.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", deflate);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace

std::vector<HWND> windowsOf(DWORD processId, const char* name) {
  struct Search {
    DWORD processId;
    const char* name;
    std::vector<HWND> found;
  } search{processId, name, {}};
  // The callback must be a plain function pointer and so captures nothing; its state travels
  // through LPARAM. EnumWindows returns only after the last callback, so the local search outlives
  // them.
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Hidden windows are left out, so a box, menu or tooltip that is merely hidden counts as
        // gone for the waits built on this.
        if (owner == s.processId && IsWindowVisible(window) && className(window) == s.name) {
          s.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The system copies WM_GETTEXT's text between processes, so a local buffer will do. Texts are cut
// at 4095 characters. This does not go through WindowDriver::send, so these reads are not counted
// in a Liveness.
std::string windowText(HWND window) {
  char text[4096] = {};
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, kSendTimeout, &length);
  return text;
}

std::string className(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

WindowDriver::WindowDriver(const std::string& program, const std::string& folder,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::vector<std::string>& arguments)
    : syncMessage_(RegisterWindowMessageA(qs::win::kSyncMessage)) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = "\"" + program + "\"";
  for (const std::string& argument : arguments) command += " \"" + argument + "\"";
  // This process's variables but the ones given, then those: NAME=value, each ended by a zero.
  std::string block;
  if (!environment.empty()) {
    char* own = GetEnvironmentStringsA();
    for (const char* entry = own; *entry; entry += std::strlen(entry) + 1) {
      const std::string_view line(entry);
      const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& v) {
        return line.size() > v.first.size() && line[v.first.size()] == '=' &&
               lstrcmpiA(std::string(line.substr(0, v.first.size())).c_str(), v.first.c_str()) == 0;
      });
      if (!replaced) block.append(line).push_back('\0');
    }
    FreeEnvironmentStringsA(own);
    for (const auto& [name, value] : environment) block.append(name + "=" + value).push_back('\0');
    block.push_back('\0');
  }
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      block.empty() ? nullptr : block.data(),
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process_)) {
    throw std::runtime_error("cannot start " + program);
  }
  // The window of this process, not one that an earlier run may have left.
  waitUntil(
      [this] {
        const auto forms = windowsOf(process_.dwProcessId, qs::win::kFormClass);
        if (!forms.empty()) form_ = forms.front();
        return form_ != nullptr;
      },
      30000);
  bufferSize_ = 1 << 16;
  buffer_ = reinterpret_cast<uintptr_t>(VirtualAllocEx(process_.hProcess, nullptr, bufferSize_,
                                                       MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void WindowDriver::dropFiles(const std::vector<std::string>& paths, POINT at) {
  // The handle is the block itself, as for memory that GlobalAlloc gives fixed; the window
  // frees it with DragFinish, so it is a block of its own, not the shared buffer.
  std::string names;
  for (const std::string& path : paths) names.append(path).push_back('\0');
  names.push_back('\0');
  DROPFILES header{};
  header.pFiles = sizeof header;
  header.pt = at;
  header.fNC = FALSE;
  header.fWide = FALSE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof header);
  block += names;
  void* drop = VirtualAllocEx(process_.hProcess, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                              PAGE_READWRITE);
  if (!drop) throw std::runtime_error("cannot make the drop's block");
  put(reinterpret_cast<uintptr_t>(drop), block.data(), block.size());
  PostMessageA(form_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

WindowDriver::~WindowDriver() {
  // A zero wait only asks whether the process still runs. Termination is not immediate, so the
  // second wait lets it finish before the handles are closed.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 10000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

LRESULT WindowDriver::send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeout, &result);
  // While watchUntilBox runs, the time since the previous send returned is compared with the
  // longest gap so far. The first gap counts from the start of the watch.
  if (watch_.seen) {
    const auto now = std::chrono::steady_clock::now();
    watch_.seen->longestGap =
        std::max(watch_.seen->longestGap,
                 std::chrono::duration<double, std::milli>(now - watch_.lastAnswer).count());
    watch_.lastAnswer = now;
    ++watch_.seen->answers;
  }
  return static_cast<LRESULT>(result);
}

// The same address comes back from each call, so a caller must fetch its result before anything
// else that uses the buffer runs.
uintptr_t WindowDriver::remote(size_t bytes) {
  if (bytes > bufferSize_) throw std::runtime_error("remote buffer too small");
  return buffer_;
}

void WindowDriver::put(uintptr_t at, const void* data, size_t bytes) {
  WriteProcessMemory(process_.hProcess, reinterpret_cast<void*>(at), data, bytes, nullptr);
}

void WindowDriver::get(uintptr_t at, void* data, size_t bytes) {
  ReadProcessMemory(process_.hProcess, reinterpret_cast<const void*>(at), data, bytes, nullptr);
}

RECT WindowDriver::buttonRect(Button button) {
  const HWND toolbar = control(qs::win::kToolbarId);
  // TB_GETITEMRECT wants the button's position, not its command id, so the id is translated first.
  const auto index =
      send(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(kFirstButtonCommand + button), 0);
  RECT rect{};
  const uintptr_t at = remote(sizeof rect);
  // Clears what an earlier message left in the shared buffer, so a request that goes unanswered
  // reads back as an empty rectangle.
  put(at, &rect, sizeof rect);
  send(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), static_cast<LPARAM>(at));
  get(at, &rect, sizeof rect);
  return rect;
}

POINT WindowDriver::buttonMiddle(Button button) {
  const RECT rect = buttonRect(button);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void WindowDriver::click(Button button) {
  const HWND toolbar = control(qs::win::kToolbarId);
  const POINT at = buttonMiddle(button);
  const LPARAM middle = MAKELPARAM(at.x, at.y);
  // Posted: the command may open a box, and the driver must be free to answer it.
  PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageA(toolbar, WM_LBUTTONUP, 0, middle);
}

std::vector<bool> WindowDriver::buttonStates() {
  std::vector<bool> states;
  const HWND toolbar = control(qs::win::kToolbarId);
  for (int b = 0; b < kButtonCount; ++b) {
    const LRESULT state =
        send(toolbar, TB_GETSTATE, static_cast<WPARAM>(kFirstButtonCommand + b), 0);
    states.push_back((state & TBSTATE_ENABLED) != 0);
  }
  return states;
}

std::string WindowDriver::tooltipOf(Button button) {
  return tooltipAt(control(qs::win::kToolbarId), buttonMiddle(button));
}

std::string WindowDriver::tooltipAt(HWND view, POINT client, int ms) {
  POINT at = client;
  ClientToScreen(view, &at);
  SetCursorPos(0, 0);
  mouse(MOUSEEVENTF_MOVE);
  waitUntil([&] { return windowsOf(process_.dwProcessId, TOOLTIPS_CLASSA).empty(); }, 3000);
  SetCursorPos(at.x, at.y);
  mouse(MOUSEEVENTF_MOVE);
  std::string text;
  waitUntil(
      [&] {
        for (HWND tip : windowsOf(process_.dwProcessId, TOOLTIPS_CLASSA)) {
          const std::string shown = IsWindowVisible(tip) ? windowText(tip) : std::string();
          if (!shown.empty()) text = shown;
        }
        return !text.empty();
      },
      ms);
  SetCursorPos(0, 0);
  mouse(MOUSEEVENTF_MOVE);
  return text;
}

int WindowDriver::hotButton() {
  return static_cast<int>(send(control(qs::win::kToolbarId), TB_GETHOTITEM, 0, 0));
}

void WindowDriver::clickRow(int row) {
  const HWND view = control(qs::win::kTreeId);
  const std::optional<RECT> rect = treeRowText(row);
  if (!rect) return;
  POINT at{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
  ClientToScreen(view, &at);
  SetCursorPos(at.x, at.y);
  mouse(MOUSEEVENTF_MOVE);
  mouse(MOUSEEVENTF_LEFTDOWN);
  mouse(MOUSEEVENTF_LEFTUP);
  waitUntil([&] { return focus() == view; }, 3000);
}

bool WindowDriver::popupShown(int ms) {
  return waitUntil([&] { return !windowsOf(process_.dwProcessId, "#32768").empty(); }, ms);
}

void WindowDriver::closePopup() {
  for (HWND menu : windowsOf(process_.dwProcessId, "#32768")) {
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  waitUntil([&] { return windowsOf(process_.dwProcessId, "#32768").empty(); }, 5000);
}

bool WindowDriver::rightPressDrift(int row, int dx, int dy) {
  const HWND view = control(qs::win::kTreeId);
  const std::optional<RECT> rect = treeRowText(row);
  if (!rect) return false;
  POINT at{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
  ClientToScreen(view, &at);
  SetCursorPos(at.x, at.y);
  mouse(MOUSEEVENTF_MOVE);
  mouse(MOUSEEVENTF_RIGHTDOWN);
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetCursorPos(at.x + dx * step / kSteps, at.y + dy * step / kSteps);
    mouse(MOUSEEVENTF_MOVE);
  }
  const bool openBefore = popupShown(300);
  mouse(MOUSEEVENTF_RIGHTUP);
  return openBefore;
}

void WindowDriver::key(WORD virtualKey, bool control, bool shift) {
  SetForegroundWindow(form_);
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (control) add(VK_CONTROL, false);
  if (shift) add(VK_SHIFT, false);
  add(virtualKey, false);
  add(virtualKey, true);
  if (shift) add(VK_SHIFT, true);
  if (control) add(VK_CONTROL, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

HWND WindowDriver::focus() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(form_, nullptr), &info);
  return info.hwndFocus;
}

std::vector<TreeItem> WindowDriver::tree() {
  const HWND view = control(qs::win::kTreeId);
  std::vector<TreeItem> items;
  // The handles mean something only in the other process; here they are just compared and sent
  // back. The caret item is the selected node.
  const auto caret =
      static_cast<HTREEITEM>(reinterpret_cast<void*>(send(view, TVM_GETNEXTITEM, TVGN_CARET, 0)));
  struct Frame {
    HTREEITEM item;
    int depth;
  };
  std::vector<Frame> stack;
  auto firstChild = [&](HTREEITEM parent) {
    return reinterpret_cast<HTREEITEM>(send(view, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT,
                                            reinterpret_cast<LPARAM>(parent)));
  };
  auto next = [&](HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(
        send(view, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  };
  // Depth first, each node before its children, in the tree's own order.
  std::vector<Frame> order;
  std::vector<Frame> pending;
  for (HTREEITEM item = firstChild(nullptr); item; item = next(item)) order.push_back({item, 0});
  // The back of the vector is taken next, so siblings go in reversed. With Plugins and Saves under
  // the root, Saves is pushed before Plugins; Plugins is popped, its children a and b go on top as
  // b, a, and the result reads Plugins, a, b, Saves.
  pending.assign(order.rbegin(), order.rend());
  while (!pending.empty()) {
    const Frame frame = pending.back();
    pending.pop_back();
    constexpr size_t kText = 2048;
    const uintptr_t at = remote(sizeof(TVITEMA) + kText);
    TVITEMA item{};
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_HANDLE;
    item.hItem = frame.item;
    item.stateMask = TVIS_SELECTED;
    // The text area follows the structure in the same remote block, and the pointer must be an
    // address of the other process, not of this one.
    item.pszText = reinterpret_cast<char*>(at + sizeof(TVITEMA));
    item.cchTextMax = kText;
    put(at, &item, sizeof item);
    send(view, TVM_GETITEMA, 0, static_cast<LPARAM>(at));
    get(at, &item, sizeof item);
    std::array<char, kText> text{};
    get(at + sizeof(TVITEMA), text.data(), kText);
    text.back() = '\0';
    items.push_back(
        {text.data(), item.iImage, item.iSelectedImage, frame.item == caret, frame.depth});
    std::vector<Frame> children;
    for (HTREEITEM child = firstChild(frame.item); child; child = next(child)) {
      children.push_back({child, frame.depth + 1});
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return items;
}

std::vector<std::string> WindowDriver::treeTexts() {
  std::vector<std::string> texts;
  for (const TreeItem& item : tree()) texts.push_back(item.text);
  return texts;
}

std::optional<RECT> WindowDriver::treeRowText(int row) {
  const HWND view = control(qs::win::kTreeId);
  // Counting starts at the topmost row in view, so row 0 is the first node only while the tree is
  // not scrolled. Children of collapsed nodes are not counted.
  HTREEITEM handle = reinterpret_cast<HTREEITEM>(send(view, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  for (int i = 0; i < row && handle; ++i) {
    handle = reinterpret_cast<HTREEITEM>(
        send(view, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(handle)));
  }
  if (!handle) return std::nullopt;
  // The message takes the item in the rectangle's place.
  RECT rect{};
  const uintptr_t remoteRect = remote(sizeof rect);
  put(remoteRect, &handle, sizeof handle);
  // TRUE asks for the rectangle of the text alone, not the whole line. The message answers 0 for
  // an item that is not visible.
  if (!send(view, TVM_GETITEMRECT, TRUE, static_cast<LPARAM>(remoteRect))) return std::nullopt;
  get(remoteRect, &rect, sizeof rect);
  return rect;
}

RECT WindowDriver::listCell(int listId, int row) {
  RECT rect{};
  // The message reads the wanted part from left before it overwrites the rectangle, so this must
  // be written to the remote buffer before the send.
  rect.left = LVIR_LABEL;
  const uintptr_t at = remote(sizeof rect);
  put(at, &rect, sizeof rect);
  send(control(listId), LVM_GETITEMRECT, static_cast<WPARAM>(row), static_cast<LPARAM>(at));
  get(at, &rect, sizeof rect);
  return rect;
}

bool WindowDriver::popup(int row, int item) {
  const HWND view = control(qs::win::kTreeId);
  POINT at{};
  if (row >= 0) {
    const std::optional<RECT> rect = treeRowText(row);
    if (!rect) return false;
    at = {(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
  } else {
    RECT client{};
    GetClientRect(view, &client);
    // Close to the bottom left corner, which is empty only as long as the rows do not reach that
    // far down.
    at = {10, client.bottom - 5};
  }
  ClientToScreen(view, &at);
  SetCursorPos(at.x, at.y);
  mouse(MOUSEEVENTF_MOVE);
  mouse(MOUSEEVENTF_RIGHTDOWN);
  mouse(MOUSEEVENTF_RIGHTUP);
  HWND menu = nullptr;
  if (!waitUntil(
          [&] {
            // #32768 is the system's window class for menus.
            const auto menus = windowsOf(process_.dwProcessId, "#32768");
            menu = menus.empty() ? nullptr : menus.front();
            return menu != nullptr;
          },
          5000)) {
    return false;
  }
  // The menu's items cannot be read from here; they are chosen by their place.
  if (item < 0) {
    PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
  } else {
    // A menu opened with the mouse starts with nothing highlighted, so the first Down reaches item
    // 0 and item 1 takes two.
    for (int i = 0; i <= item; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
  }
  waitUntil([&] { return windowsOf(process_.dwProcessId, "#32768").empty(); }, 5000);
  SetCursorPos(0, 0);
  return true;
}

std::vector<std::string> WindowDriver::rows(int listId) {
  const HWND list = control(listId);
  const HWND header = reinterpret_cast<HWND>(send(list, LVM_GETHEADER, 0, 0));
  const auto columns = static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0));
  const auto count = static_cast<int>(send(list, LVM_GETITEMCOUNT, 0, 0));
  std::vector<std::string> shown;
  constexpr size_t kText = 2048;
  const uintptr_t at = remote(sizeof(LVITEMA) + kText);
  for (int r = 0; r < count; ++r) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      LVITEMA item{};
      item.iSubItem = c;
      item.pszText = reinterpret_cast<char*>(at + sizeof(LVITEMA));
      item.cchTextMax = kText;
      // Written again for each cell, since the column changes and the control may have altered the
      // structure.
      put(at, &item, sizeof item);
      const auto length =
          send(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(r), static_cast<LPARAM>(at));
      // The answer is the number of characters copied, so the cell needs no search for a zero; a
      // negative answer is taken as an empty cell. Empty cells keep their separator.
      std::string cell(static_cast<size_t>(std::max<LRESULT>(length, 0)), '\0');
      get(at + sizeof(LVITEMA), cell.data(), cell.size());
      if (c) line += '|';
      line += cell;
    }
    shown.push_back(line);
  }
  return shown;
}

bool WindowDriver::visible(int id) const {
  // Reads the control's own style bit. IsWindowVisible would also require its parents to be
  // visible.
  return (GetWindowLongPtrA(control(id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string WindowDriver::statusText() {
  const HWND bar = control(qs::win::kStatusBarId);
  constexpr size_t kText = 1024;
  const uintptr_t at = remote(kText);
  std::string text(kText, '\0');
  // Zeroes the buffer first, so an unanswered read gives an empty text and not an old one. The
  // message carries no size limit, so the text and its ending zero must fit in kText.
  put(at, text.data(), kText);
  send(bar, SB_GETTEXTA, 1, static_cast<LPARAM>(at));
  get(at, text.data(), kText);
  text.resize(text.find('\0'));
  // The tab that centres it is no part of the text.
  while (!text.empty() && text.front() == '\t') text.erase(0, 1);
  return text;
}

int WindowDriver::progressPosition() {
  // The progress bar is a child of the status bar, not of the form, so control() alone would not
  // find it.
  const HWND bar = GetDlgItem(control(qs::win::kStatusBarId), qs::win::kProgressId);
  return static_cast<int>(send(bar, PBM_GETPOS, 0, 0));
}

int WindowDriver::progressMax() {
  const HWND bar = GetDlgItem(control(qs::win::kStatusBarId), qs::win::kProgressId);
  // FALSE selects the upper limit as the returned value.
  return static_cast<int>(send(bar, PBM_GETRANGE, FALSE, 0));
}

Liveness WindowDriver::watchUntilBox(const std::string& caption, int ms) {
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  Liveness seen;
  const auto start = Clock::now();
  // Every message sent meanwhile counts, the button reads included: the gap is between two
  // answers, never the time spent on several.
  watch_ = Watch{&seen, start};
  auto boxShows = [&] {
    for (HWND dialog : windowsOf(process_.dwProcessId, "#32770")) {
      if (windowText(dialog) == caption) return true;
    }
    return false;
  };
  bool boxed = false;
  while (!boxed && since(start) < ms) {
    // Asked before the read, so that the read after the box came is one the box answers.
    boxed = boxShows();
    const std::string text = statusText();
    const int position = progressPosition();
    if (seen.progress.empty() || seen.progress.back() != position) {
      seen.progress.push_back(position);
    }
    if (seen.texts.empty() || seen.texts.back() != text) {
      seen.texts.push_back(text);
      if (!text.empty() && seen.buttonsFirstSeen.empty()) seen.buttonsFirstSeen = buttonStates();
    }
  }
  watch_ = {};
  seen.elapsed = since(start);
  return seen;
}

std::optional<Box> WindowDriver::waitForBox(const std::string& caption, int ms) {
  std::optional<Box> found;
  waitUntil(
      [&] {
        for (HWND dialog : windowsOf(process_.dwProcessId, "#32770")) {
          if (windowText(dialog) != caption) continue;
          Box box{dialog, caption, {}};
          // The control with this id holds a message box's text; a dialog without it leaves the
          // text empty.
          if (const HWND message = GetDlgItem(dialog, 0xFFFF)) box.text = windowText(message);
          found = box;
          return true;
        }
        return false;
      },
      ms);
  return found;
}

void WindowDriver::press(const Box& box, int buttonId) {
  // Posted, because the program goes on once the box closes and may open another, which the driver
  // must be free to answer.
  PostMessageA(box.handle, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.handle, buttonId)));
  waitUntil([&] { return !IsWindow(box.handle) || !IsWindowVisible(box.handle); }, 10000);
}

void WindowDriver::chooseFiles(const std::string& folder, const std::vector<std::string>& names) {
  const std::optional<Box> dialog = waitForBox("Open");
  if (!dialog) throw std::runtime_error("no open-file dialog");
  // The name field: edt1, or the edit inside the cmb13 combo box.
  HWND field = GetDlgItem(dialog->handle, 0x480);
  if (!field) {
    field = GetDlgItem(dialog->handle, 0x47C);
    while (field && className(field) != "Edit")
      field = FindWindowExA(field, nullptr, nullptr, nullptr);
  }
  if (!field) throw std::runtime_error("no name field in the open-file dialog");
  // The system carries WM_SETTEXT's text across itself, from this process.
  auto type = [&](const std::string& text) {
    send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  // A folder typed and confirmed opens it; then the names, quoted, in it.
  type(folder);
  // Sent, not posted, so the dialog has handled the folder before the names are typed over it.
  send(dialog->handle, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
       reinterpret_cast<LPARAM>(GetDlgItem(dialog->handle, IDOK)));
  std::string chosen;
  // Two names become "a.esp" "b.esp", each in quotes with a space between; a single name is typed
  // without quotes.
  for (const std::string& name : names) chosen += (chosen.empty() ? "\"" : " \"") + name + "\"";
  if (names.size() == 1) chosen = names.front();
  type(chosen);
  PostMessageA(dialog->handle, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog->handle, IDOK)));
  waitUntil([&] { return !IsWindow(dialog->handle) || !IsWindowVisible(dialog->handle); }, 10000);
}

void WindowDriver::chooseFolder(const std::string& folder) {
  const std::optional<Box> dialog = waitForBox("Browse for Folder");
  if (!dialog) throw std::runtime_error("no folder dialog");
  // The path stays in the shared buffer for all the tries below, so nothing called in that loop
  // may use remote.
  const uintptr_t at = remote(folder.size() + 1);
  put(at, folder.c_str(), folder.size() + 1);
  // The selection is taken once the dialog's status text (the program's, from the
  // selection) names the folder; a dialog still filling its tree may miss the first.
  auto statusShows = [&] {
    struct Search {
      const std::string* wanted;
      bool found;
    } search{&folder, false};
    EnumChildWindows(
        dialog->handle,
        [](HWND child, LPARAM data) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(data);
          if (className(child) == "Static" &&
              lstrcmpiA(windowText(child).c_str(), s.wanted->c_str()) == 0) {
            s.found = true;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  };
  waitUntil(
      [&] {
        // TRUE says that the message carries a path and not an item list. It is repeated on each
        // try until the status text agrees.
        send(dialog->handle, BFFM_SETSELECTIONA, TRUE, static_cast<LPARAM>(at));
        return statusShows();
      },
      10000);
  press(*dialog, IDOK);
}

bool WindowDriver::idle() {
  return windowsOf(process_.dwProcessId, "#32770").empty() &&
         windowsOf(process_.dwProcessId, "#32768").empty();
}

bool WindowDriver::waitIdle(int ms) {
  // Behind what was posted before it in the window's queue, and answered once the commands
  // those started have ended.
  const LPARAM cookie = ++syncs_;
  if (!PostMessageA(form_, syncMessage_, 0, cookie)) return false;
  return waitUntil(
      [&] {
        const auto synced = reinterpret_cast<LPARAM>(GetPropA(form_, qs::win::kSyncProperty));
        return synced == cookie && idle();
      },
      ms);
}

bool WindowDriver::close(int ms) {
  PostMessageA(form_, WM_CLOSE, 0, 0);
  return exited(ms);
}

bool WindowDriver::exited(int ms) {
  // A time of 0 only asks, and -1 becomes INFINITE.
  return WaitForSingleObject(process_.hProcess, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

std::string WindowDriver::pixels(HWND window, const RECT& rect) {
  POINT origin{rect.left, rect.top};
  if (window) ClientToScreen(window, &origin);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return {};
  // Copies from the screen, not from the window, so whatever covers the area is in the picture
  // too.
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, the order that png expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may hold drawing back in a batch; the copy must be finished before the bits are read
  // directly.
  GdiFlush();
  std::string rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  const auto* bytes = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < width * height; ++i) {
    // Pixels lie in memory as blue, green, red and an unused byte, so 10 20 30 00 comes out as 30
    // 20 10. At four bytes a pixel the rows need no padding, and one index runs through them all.
    rgb.push_back(static_cast<char>(bytes[i * 4 + 2]));
    rgb.push_back(static_cast<char>(bytes[i * 4 + 1]));
    rgb.push_back(static_cast<char>(bytes[i * 4]));
  }
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return rgb;
}

bool WindowDriver::screenshot(const std::string& path) {
  // The whole window, with the caption the system draws.
  RECT frame{};
  GetWindowRect(form_, &frame);
  const std::string bytes =
      png(frame.right - frame.left, frame.bottom - frame.top, pixels(nullptr, frame));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return std::fclose(out) == 0 && written;
}

}  // namespace qs::test::win
