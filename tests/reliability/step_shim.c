// Preloaded into a real qspatch process by the many-runs test: counts the calls through which
// the program touches files (opens, reads and writes of files, renames, removals, times,
// owners, permissions, flushes, locks and status reads) as steps, and stops the whole process
// (SIGSTOP) before step QS_STEP_STOP, so that the test can let it go on later or kill it there.
// With QS_STEP_COUNT_FILE set, the number of steps taken is written there at exit.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The step number to stop before; setUp sets it once at load and report clears it again at the
// end.
static unsigned long stopAt;  // 0: never
// Steps taken so far by all threads together, hence changed and read through the atomic builtins
// only.
static unsigned long steps;

// Runs when the library is loaded, before main, so the number is in place for the program's own
// first call. An unset variable and text without a leading number both give 0, which no step
// matches because numbering starts at 1.
__attribute__((constructor)) static void setUp(void) {
  const char* stop = getenv("QS_STEP_STOP");
  stopAt = stop ? strtoul(stop, NULL, 10) : 0;
}

// Each wrapper calls this before the real function, so the step it stops at has not happened yet.
// With QS_STEP_STOP=3, two calls have been passed on and the third waits; after SIGCONT it goes
// through as usual. The atomic add gives each call its own number even when threads race, so one
// call at most matches stopAt.
static void step(void) {
  const unsigned long now = __atomic_add_fetch(&steps, 1, __ATOMIC_SEQ_CST);
  if (now == stopAt) kill(getpid(), SIGSTOP);
}

// Looks up the next definition of the function after this library and keeps it in a static pointer
// for later calls. RTLD_NEXT matters: a plain lookup could find the wrapper itself, which would
// then call itself without end. It expands to a declaration and an if, so it must stand as a
// statement at the top of a wrapper's body.
#define REAL(name)                      \
  static __typeof__(name)* real_##name; \
  if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

// Runs at a normal exit; a process that is killed or leaves through _exit writes no count.
__attribute__((destructor)) static void report(void) {
  const char* file = getenv("QS_STEP_COUNT_FILE");
  if (!file) return;
  // The count is taken before the file is opened, so whatever the report itself does cannot be
  // part of it.
  const unsigned long taken = __atomic_load_n(&steps, __ATOMIC_SEQ_CST);
  // From here on no step can match, so writing the report cannot stop a process that is already on
  // its way out.
  stopAt = 0;
  FILE* out = fopen(file, "w");
  if (!out) return;
  fprintf(out, "%lu\n", taken);
  fclose(out);
}

// Tells whether the caller passed a mode, since reading an argument that was never passed is
// undefined. O_TMPFILE shares bits with O_DIRECTORY, so all its bits are compared; a test for any
// common bit would take a plain folder open for one with a mode.
static int takesMode(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode is passed on in every case; when the flags create nothing it is 0 and the real call
// ignores it. The three other open wrappers work the same way.
int open(const char* path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  if (takesMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  step();
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  mode_t mode = 0;
  if (takesMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  step();
  return real_open64(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  REAL(openat);
  mode_t mode = 0;
  if (takesMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  step();
  return real_openat(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  REAL(openat64);
  mode_t mode = 0;
  if (takesMode(flags)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  step();
  return real_openat64(folder, path, flags, mode);
}

// Depending on the command the third argument is a number, a pointer or nothing. It is picked up
// as one pointer-wide value and handed on without being looked at.
int fcntl(int fd, int command, ...) {
  REAL(fcntl);
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  step();
  return real_fcntl(fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  REAL(fcntl64);
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  step();
  return real_fcntl64(fd, command, argument);
}

int ioctl(int fd, unsigned long request, ...) {
  REAL(ioctl);
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  // Requests on standard input, output and error, such as terminal queries, pass uncounted, as the
  // printed lines do in write.
  if (fd > 2) step();
  return real_ioctl(fd, request, argument);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  REAL(write);
  if (fd > 2) step();  // not the lines the run prints
  return real_write(fd, bytes, count);
}

// The rest take fixed arguments: each is counted, then passed on.
#define STEP(result, name, params, args) \
  result name params {                   \
    REAL(name);                          \
    step();                              \
    return real_##name args;             \
  }

// Each line below expands to a whole function. Parameters and arguments come in their own
// parentheses so that their commas stay inside one macro argument. The names ending in 64 need
// wrappers of their own because a program built for large files may call those instead.
STEP(int, rename, (const char* from, const char* to), (from, to))
STEP(int, renameat, (int a, const char* from, int b, const char* to), (a, from, b, to))
STEP(int, renameat2, (int a, const char* from, int b, const char* to, unsigned flags),
     (a, from, b, to, flags))
STEP(int, unlink, (const char* path), (path))
STEP(int, unlinkat, (int folder, const char* path, int flags), (folder, path, flags))
STEP(int, utimensat, (int folder, const char* path, const struct timespec times[2], int flags),
     (folder, path, times, flags))
STEP(int, futimens, (int fd, const struct timespec times[2]), (fd, times))
STEP(int, fsync, (int fd), (fd))
STEP(int, fdatasync, (int fd), (fd))
STEP(int, sync_file_range, (int fd, off64_t offset, off64_t count, unsigned int flags),
     (fd, offset, count, flags))
STEP(int, flock, (int fd, int operation), (fd, operation))
STEP(ssize_t, copy_file_range,
     (int in, off64_t* inAt, int out, off64_t* outAt, size_t count, unsigned int flags),
     (in, inAt, out, outAt, count, flags))
STEP(ssize_t, pread, (int fd, void* bytes, size_t count, off_t offset), (fd, bytes, count, offset))
STEP(ssize_t, pread64, (int fd, void* bytes, size_t count, off64_t offset),
     (fd, bytes, count, offset))
STEP(ssize_t, pwrite, (int fd, const void* bytes, size_t count, off_t offset),
     (fd, bytes, count, offset))
STEP(ssize_t, pwrite64, (int fd, const void* bytes, size_t count, off64_t offset),
     (fd, bytes, count, offset))
STEP(ssize_t, pwritev, (int fd, const struct iovec* parts, int count, off_t offset),
     (fd, parts, count, offset))
STEP(ssize_t, pwritev64, (int fd, const struct iovec* parts, int count, off64_t offset),
     (fd, parts, count, offset))
STEP(int, ftruncate, (int fd, off_t length), (fd, length))
STEP(int, ftruncate64, (int fd, off64_t length), (fd, length))
STEP(int, chown, (const char* path, uid_t owner, gid_t group), (path, owner, group))
STEP(int, fchown, (int fd, uid_t owner, gid_t group), (fd, owner, group))
STEP(int, chmod, (const char* path, mode_t mode), (path, mode))
STEP(int, fchmod, (int fd, mode_t mode), (fd, mode))
STEP(int, stat, (const char* path, struct stat* status), (path, status))
STEP(int, lstat, (const char* path, struct stat* status), (path, status))
STEP(int, fstat, (int fd, struct stat* status), (fd, status))
STEP(int, stat64, (const char* path, struct stat64* status), (path, status))
STEP(int, lstat64, (const char* path, struct stat64* status), (path, status))
STEP(int, fstat64, (int fd, struct stat64* status), (fd, status))
STEP(DIR*, opendir, (const char* path), (path))
