#include "platform/mapped_view_win32.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

namespace {

struct LiveView {
  char* start = nullptr;
  size_t length = 0;
  FileIdentity identity;
  bool mapped = true;  // else private memory, committed at the same addresses
};

// The exception handler may run on a thread that holds the lock already (a read error while
// a view is copied out).
// Never destroyed: a view may be let go of by a static that outlives them at exit.
std::recursive_mutex& viewsLock() {
  static auto* const lock = new std::recursive_mutex;
  return *lock;
}

std::vector<LiveView*>& liveViews() {
  static auto* const views = new std::vector<LiveView*>;
  return *views;
}

// Private memory in place of the view, with its bytes or with zeros. The addresses are free
// only between the unmap and the allocation: should another thread take them meanwhile,
// the tables' texts would point nowhere, so the process ends instead.
void makePrivate(LiveView& view, bool copy) {
  std::unique_ptr<char[]> saved;
  if (copy) {
    saved = std::make_unique_for_overwrite<char[]>(view.length);
    std::memcpy(saved.get(), view.start, view.length);
  }
  if (!view.mapped) return;  // a read error during the copy has made it zeros already
  UnmapViewOfFile(view.start);
  void* const memory =
      VirtualAlloc(view.start, view.length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory != view.start) FatalAppExitA(0, "A module's bytes could not be kept in memory.");
  view.mapped = false;
  if (copy) std::memcpy(view.start, saved.get(), view.length);
  DWORD before = 0;
  VirtualProtect(view.start, view.length, PAGE_READONLY, &before);
}

LONG CALLBACK onReadError(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  // An in-page error, or a read refused inside a view (how some systems report one).
  const bool inPage = record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
  const bool refusedRead =
      record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.ExceptionInformation[0] == 0;
  if ((!inPage && !refusedRead) || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto* address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
  return zeroViewOnReadError(address) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

void installGuard() {
  static const bool installed = AddVectoredExceptionHandler(1, onReadError) != nullptr;
  (void)installed;
}

// Asked once per volume: the answer costs milliseconds under some systems.
bool onFixedDisk(const std::string& path) {
  char root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameA(path.c_str(), root, sizeof root)) return false;
  static std::mutex lock;
  static std::map<std::string, bool, std::less<>> fixed;
  const std::lock_guard held(lock);
  const auto known = fixed.find(std::string_view(root));
  if (known != fixed.end()) return known->second;
  const UINT type = GetDriveTypeA(root);
  return fixed[root] = type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

}  // namespace

bool zeroViewOnReadError(const void* address) {
  const std::lock_guard lock(viewsLock());
  const auto* at = static_cast<const char*>(address);
  for (LiveView* view : liveViews()) {
    if (view->mapped && at >= view->start && at < view->start + view->length) {
      makePrivate(*view, false);
      return true;
    }
  }
  return false;
}

SharedBytes mapWholeFile(HANDLE file, const std::string& path, uint64_t size,
                         const FileIdentity& identity) {
  if (size == 0 || size > SIZE_MAX || !onFixedDisk(path)) return nullptr;
  installGuard();
  const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  void* const start = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);  // the view keeps it
  if (start == nullptr) return nullptr;
  auto view = std::make_unique<LiveView>();
  view->start = static_cast<char*>(start);
  view->length = static_cast<size_t>(size);
  view->identity = identity;
  {
    const std::lock_guard lock(viewsLock());
    liveViews().push_back(view.get());
  }
  LiveView* const held = view.release();
  return SharedBytes(new std::string_view(held->start, held->length),
                     [held](const std::string_view* bytes) {
                       {
                         const std::lock_guard lock(viewsLock());
                         std::erase(liveViews(), held);
                         if (held->mapped) {
                           UnmapViewOfFile(held->start);
                         } else {
                           VirtualFree(held->start, 0, MEM_RELEASE);
                         }
                       }
                       delete held;
                       delete bytes;
                     });
}

void copyOutViewsOf(const FileIdentity& identity) {
  const std::lock_guard lock(viewsLock());
  for (LiveView* view : liveViews()) {
    if (view->mapped && view->identity == identity) makePrivate(*view, true);
  }
}

}  // namespace qs
