/*
 * Makes a file system in an image file, mounts it, and undoes both from one of two places: the
 * destructor or a signal handler. The two share the fixed `slots` table, where a slot's `state`
 * tells release() how much there is to undo. make() holds the signals off, claims a slot and moves
 * it from kFree to kMade to kMounted, running mkfs and mount as child processes. A failure on the
 * way drops the half-made object, and its destructor takes back what was done.
 */
#include "loop_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qs::bench {
namespace {

// What the signal handler may reach: fixed arrays and flags only, no allocation.
constexpr int kSlots = 4;
enum : int { kFree = 0, kMade = 1, kMounted = 2 };
struct Slot {
  char image[4096];
  char mountPoint[4096];
  volatile sig_atomic_t state;
};
Slot slots[kSlots];
volatile sig_atomic_t runningGroup = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Undoes what the state says was done, then frees the slot, so a second call does nothing. A mount
// that refuses the plain unmount, being busy for instance, is detached, which lets rmdir() remove
// the mount point.
void release(Slot& slot) {
  if (slot.state == kMounted && ::umount2(slot.mountPoint, 0) != 0) {
    ::umount2(slot.mountPoint, MNT_DETACH);
  }
  if (slot.state != kFree) {
    ::unlink(slot.image);
    ::rmdir(slot.mountPoint);
  }
  slot.state = kFree;
}

// The three signals are blocked while this runs, so the raised one waits until the handler returns
// and then ends the process by its default action: the parent sees a death by signal.
void onSignal(int signal) {
  const pid_t group = runningGroup;
  // At 0 there is no command to stop, and kill() with 0 would hit this process's own group.
  if (group > 0) {
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, 0);
  }
  for (Slot& slot : slots) release(slot);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Holds the three signals off while the slots change, so the handler sees each slot
// either before or after a step, never inside one.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : kSignals) sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

void installHandler() {
  static bool installed = false;
  if (installed) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // A second signal must not start another release() of a half-undone slot.
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kSignals) ::sigaction(s, &action, nullptr);
  installed = true;
}

// The system folders come after PATH's own, since an ordinary PATH may lack the sbin ones. Empty
// entries are skipped, so an unset PATH, which leaves a leading colon, starts the search at
// /usr/sbin. An empty result means not found.
std::string findProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= path.size()) {
    const size_t colon = std::min(path.find(':', from), path.size());
    const std::string folder = path.substr(from, colon - from);
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = colon + 1;
  }
  return {};
}

// Runs argv to its end with the signals open in the child; its status, and its standard
// error in `errors`.
int runCapturing(const std::vector<std::string>& args, std::string& errors) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2];
  // Both pipe ends close at execv(), but the copy that dup2() puts on descriptor 2 stays open, so
  // the program reaches the pipe only as its standard error.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(pipeEnds[1], 2) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[512];
  ssize_t got = 0;
  // Read to the end before waiting: a child with more to say than the pipe holds would block, and
  // waitpid() with it.
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) errors.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit gives its own code; a death by signal gives 128 plus the number, so SIGKILL (9) gives
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return line.empty() ? "no message" : line;
}

// Mounts made from here on stay in this process and its children.
bool ownMountNamespace(std::string& why) {
  static int done = 0;  // 1 made, -1 refused
  static std::string refusal;
  if (done == 0) {
    // unshare() copies the mount table, but mounts in a shared tree would still propagate to the
    // parent namespace until the whole tree is made private.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refusal = std::string("no mount namespace of its own: ") + std::strerror(errno);
      done = -1;
    } else {
      done = 1;
    }
  }
  why = refusal;
  return done == 1;
}

bool copyInto(char (&to)[4096], const std::string& from) {
  // The terminator needs room too: 4,095 characters fit, 4,096 do not.
  if (from.size() >= sizeof to) return false;
  std::memcpy(to, from.c_str(), from.size() + 1);
  return true;
}

}  // namespace

void setRunningCommand(pid_t group) {
  runningGroup = group;
}

std::unique_ptr<LoopFileSystem> LoopFileSystem::make(const std::string& kind,
                                                     const std::string& folder, uint64_t bytes,
                                                     std::string& why) {
  if (::geteuid() != 0) {
    why = "not root (a loop mount needs it)";
    return nullptr;
  }
  const std::string mkfs = findProgram("mkfs." + kind);
  const std::string mountProgram = findProgram("mount");
  if (mkfs.empty() || mountProgram.empty()) {
    why = (mkfs.empty() ? "mkfs." + kind : std::string("mount")) + " not found";
    return nullptr;
  }
  if (!ownMountNamespace(why)) return nullptr;

  // Declared before `made`, so on a failed return the object's destructor runs with the signals
  // still held. One that arrives meanwhile stays pending until then.
  const SignalsHeld held;
  installHandler();
  int index = 0;
  while (index < kSlots && slots[index].state != kFree) ++index;
  if (index == kSlots) {
    why = "more than " + std::to_string(kSlots) + " loop file systems at once";
    return nullptr;
  }
  Slot& slot = slots[index];
  std::string mountPoint = folder + "/qs-" + kind + "-mount.XXXXXX";
  std::string image = folder + "/qs-" + kind + "-XXXXXX.img";
  if (::mkdtemp(mountPoint.data()) == nullptr) {
    why = "cannot make a mount point in " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  const int imageFile = ::mkstemps(image.data(), 4);
  // The slot is still kFree here and release() would skip it, so this branch removes both paths
  // itself.
  if (imageFile < 0 || !copyInto(slot.image, image) || !copyInto(slot.mountPoint, mountPoint)) {
    why = "cannot make an image in " + folder;
    if (imageFile >= 0) {
      ::close(imageFile);
      ::unlink(image.c_str());
    }
    ::rmdir(mountPoint.c_str());
    return nullptr;
  }
  // Set only once both paths are in the slot, since release() reads them from there.
  slot.state = kMade;
  std::unique_ptr<LoopFileSystem> made(new LoopFileSystem(index, image, mountPoint));
  const bool sized = ::ftruncate(imageFile, static_cast<off_t>(bytes)) == 0;
  ::close(imageFile);
  std::string errors;
  if (!sized) {
    why = "cannot size the image: " + std::string(std::strerror(errno));
  } else if (runCapturing({mkfs, "-q", "-f", image}, errors) != 0) {
    why = "mkfs." + kind + " failed: " + firstLine(errors);
  } else if (runCapturing({mountProgram, "-t", kind, "-o", "loop", image, mountPoint}, errors) !=
             0) {
    why = "mount failed: " + firstLine(errors);
  } else {
    slot.state = kMounted;
    return made;
  }
  return nullptr;
}

LoopFileSystem::~LoopFileSystem() {
  const SignalsHeld held;
  release(slots[slot_]);
}

std::string fileSystemType(const std::string& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return "unknown";
  switch (static_cast<uint64_t>(info.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    case 0x794C7630:
      return "overlay";
    case 0x65735546:
      return "fuse";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(info.f_type));
      return hex;
    }
  }
}

}  // namespace qs::bench
