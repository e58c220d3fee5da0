// Many real qspatch processes at once on one folder, as players and scripts start them: patch,
// restore and scan, some stopped at a random file step (the preloaded step_shim) and let go on
// later, some killed there. After each round every file is judged (each module the original
// or the patched bytes with the original's time to the nanosecond, each backup the original,
// no file but a killed run's temporary ones) and every line each run printed is held to what
// the round can have done; then one plain patch run must leave everything patched and clean.
// QS_MANY_RUNS_SECONDS (default: about a minute) or QS_MANY_RUNS_ROUNDS bound the rounds;
// QS_MANY_RUNS_SEED starts them elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "patch/rewriter.h"
#include "platform/path.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

namespace qs {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The nanoseconds are non-zero down to the last digit, so a time kept only to the microsecond
// (123'456'000) already differs.
constexpr timespec kTime{1'020'304'050, 123'456'789};  // every module's and backup's time

// A file that cannot be opened reads as empty. No module here is empty, so a missing one matches
// neither its original nor its patched bytes.
std::string readAll(const fs::path& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
  ::close(fd);
  return bytes;
}

// The ASSERTs end this helper only; the caller goes on with the test already marked as failed.
void writeAll(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  // The times are set after the bytes are written, since a write moves the modification time to
  // now.
  const timespec times[2] = {kTime, kTime};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file that stat cannot find has no time either, so a missing module is counted under dates as
// well as under lost.
bool hasTime(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && status.st_mtim.tv_sec == kTime.tv_sec &&
         status.st_mtim.tv_nsec == kTime.tv_nsec;
}

// getline also returns text after the last newline. From "a\nb" with cutShort the "b" is dropped
// and "a" stays; a run that ended by itself keeps its unended line, which is then judged like the
// others.
std::vector<std::string> linesOf(const std::string& text, bool cutShort) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A killed run may have written part of its last line.
  if (cutShort && !text.empty() && text.back() != '\n') lines.pop_back();
  return lines;
}

// Both patch verbs run the same command; one is given the folder, the other the paths of single
// modules.
enum class Verb { PatchFolder, PatchPaths, RestorePaths, ScanFolder };

// One run of the program: plan() fills the fields down to delayMs, runAll() the ones after them,
// and untrueLines() judges the result.
struct Process {
  Verb verb = Verb::ScanFolder;
  std::vector<std::string> targets;  // module names; all of them for a folder
  unsigned long stopAt = 0;          // 0: runs whole
  bool killAtStop = false;
  bool afterOthers = false;  // let go (or killed) once every other run has ended or stopped
  // Time between the stop and the signal, used when afterOthers is false.
  int delayMs = 0;
  // -1 before the start, positive while the process lives, negated once it has ended; "pid > 0" is
  // therefore the test for a living run.
  pid_t pid = -1;
  bool stopped = false;  // reached its step
  // The SIGCONT or SIGKILL was sent. It keeps a run from being signalled twice and makes it count
  // as running again until it is reaped.
  bool released = false;
  bool killed = false;
  int status = -1;
  std::string out;
  std::string err;

  bool writes() const { return verb != Verb::ScanFolder; }
  bool targetsModule(const std::string& name) const {
    for (const std::string& target : targets) {
      if (target == name) return true;
    }
    return false;
  }
};

// Totals over all rounds. A round is judged by comparing them with a copy taken before its checks,
// so they only ever grow.
struct Figures {
  int rounds = 0;
  int runs = 0;
  int stopped = 0;
  int killed = 0;
  int lost = 0;    // a module or backup neither the original nor the patched bytes, or no original
  int dates = 0;   // a module or backup with another time
  int stray = 0;   // a file no run should have left
  int untrue = 0;  // a line (or a missing one, or an exit status) the round belies
};

// SetUp() learns from undisturbed runs what patched bytes look like and how many steps each verb
// takes. A round then goes through lay(), plan() and runAll(), and untrueLines(), judgeFiles() and
// judgeLaterRun() add what they find to figures.
class ManyRuns : public testing::Test {
 protected:
  // Must stay the first member: folder and outputs are built from it, and members are initialized
  // in the order of declaration.
  test::TempDir root;
  fs::path folder = root.path() / "Data Files";
  // Kept beside the module folder, not in it, or the output files would be counted as left over.
  fs::path outputs = root.path() / "out";
  std::string program = (fs::path(QS_REFERENCE_FILE).parent_path() / "qspatch").string();
  // The modules: needy ones of several sizes, a saved game, one that needs nothing.
  std::map<std::string, std::string> original;
  // Having an entry here is what "needy" means in the checks; C.esp has none.
  std::map<std::string, std::string> patched;  // of the needy ones
  std::map<Verb, unsigned long> stepsOf;
  Figures figures;

  // The order of the counted runs matters: patch works on the originals and makes the backups,
  // restore needs those backups, and scan then sees needy modules again.
  void SetUp() override {
    fs::create_directories(outputs);
    std::vector<test::Book> many;
    for (int i = 0; i < 40; ++i) many.push_back(test::tableBook("a_" + std::to_string(i), false));
    original["A.esp"] =
        test::pluginOf(many) +
        test::record("MISC", test::subrecord("DATA", std::string(3 << 20, 'a')));  // 3 MiB
    original["B.esp"] = test::pluginOf({test::tableBook("b_book", false)});
    // One book of each kind: S.ess must change although part of it needs nothing, while C.esp,
    // with only the second kind, must come out byte for byte the same.
    original["S.ess"] =
        test::pluginOf({test::tableBook("s_one", false), test::tableBook("s_two", true)});
    original["C.esp"] = test::pluginOf({test::tableBook("c_book", true)});
    fs::create_directories(folder);
    for (const auto& [name, bytes] : original) writeAll(folder / name, bytes);
    countSteps(Verb::PatchFolder, "patch");
    // The program's own output from a run without rivals or stops becomes the reference for every
    // later round.
    for (const auto& [name, bytes] : original) {
      const std::string now = readAll(folder / name);
      if (name != "C.esp") {
        ASSERT_NE(now, bytes) << name;
        patched[name] = now;
      } else {
        ASSERT_EQ(now, bytes);
      }
    }
    countSteps(Verb::RestorePaths, "restore");
    countSteps(Verb::ScanFolder, "scan");
    // Steps were counted with all modules as targets. A run that names fewer may end before its
    // stop number comes up, and runAll() takes that as an ordinary end.
    stepsOf[Verb::PatchPaths] = stepsOf[Verb::PatchFolder];
    fs::remove_all(folder);
  }

  std::vector<std::string> argsOf(const Process& run) const {
    switch (run.verb) {
      case Verb::PatchFolder:
        return {"patch", "--yes", folder.string()};
      case Verb::ScanFolder:
        return {"scan", folder.string()};
      case Verb::PatchPaths:
      case Verb::RestorePaths: {
        std::vector<std::string> args = {run.verb == Verb::PatchPaths ? "patch" : "restore",
                                         "--yes"};
        for (const std::string& target : run.targets) args.push_back((folder / target).string());
        return args;
      }
    }
    return {};
  }

  // Starts the run's process with the step shim preloaded.
  pid_t start(const Process& run, size_t index, const std::string& countFile = {}) const {
    const std::vector<std::string> args = argsOf(run);
    // The names repeat from round to round; O_TRUNC below clears what an earlier run with the same
    // index printed.
    const std::string out = (outputs / (std::to_string(index) + ".out")).string();
    const std::string err = (outputs / (std::to_string(index) + ".err")).string();
    const pid_t pid = ::fork();
    // A pid of -1 kept for later would make the deadline's kill reach every process there is.
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    // The parent leaves here; everything below runs in the child and ends in execv or _exit.
    if (pid != 0) return pid;
    // With /dev/null as input, a read gets end of file at once instead of waiting on a terminal.
    const int in = ::open("/dev/null", O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit rather than exit, so that the child neither flushes its copy of the test's output
    // buffers nor runs the test program's exit handlers. 120 means the files could not be opened,
    // 121 below that execv failed.
    if (in < 0 || outFd < 0 || errFd < 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::setenv("LD_PRELOAD", QS_STEP_SHIM, 1);
    ::setenv("QS_STEP_STOP", std::to_string(run.stopAt).c_str(), 1);
    if (!countFile.empty()) ::setenv("QS_STEP_COUNT_FILE", countFile.c_str(), 1);
    // A sanitized qspatch takes the shim before its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's own options are kept in front: "a=1" becomes "a=1:verify_asan_link_order=0".
    const std::string options =
        std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    // The pointers lead into program and args, which both live until execv replaces the process;
    // the null at the end is how execv finds the last argument.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(121);
  }

  // Runs the verb alone and whole, as stopAt stays 0, and stores the number the shim writes to the
  // count file. plan() later draws stop points from that range.
  void countSteps(Verb verb, const std::string& name) {
    Process run;
    run.verb = verb;
    for (const auto& [module, bytes] : original) run.targets.push_back(module);
    const std::string countFile = (outputs / (name + ".steps")).string();
    // Index 999 is out of reach of a round's runs, which are numbered from 0 to 7 at most.
    const pid_t pid = start(run, 999, countFile);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << name;
    // Other statuses are let through, as a sound run may end with one: a scan that finds needy
    // modules exits with 3, a restore without a backup with 1.
    ASSERT_NE(WEXITSTATUS(status), 121) << "cannot start " << program;
    stepsOf[verb] = std::stoul(readAll(countFile));
    // A tiny count would mean the shim did not see the file steps. The check also keeps the
    // modulus in plan() above zero.
    ASSERT_GT(stepsOf[verb], 10u) << name;
  }

  // Lays the round's starting state out: each needy module original without a backup,
  // patched over its backup, or original beside its backup (restored).
  std::map<std::string, int> lay(std::mt19937& random) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::map<std::string, int> state;
    for (const auto& [name, bytes] : original) {
      // 0 is original without a backup, 1 patched with one, 2 original with one. The map is walked
      // in name order and C.esp draws no number, so one seed gives one layout.
      const int kind = name == "C.esp" ? 0 : static_cast<int>(random() % 3);
      state[name] = kind;
      writeAll(folder / name, kind == 1 ? patched[name] : bytes);
      if (kind != 0) writeAll(folder / (name + ".bak"), bytes);
    }
    return state;
  }

  Process plan(std::mt19937& random) {
    Process run;
    // Of 20 draws, 0 to 6 patch the folder, 7 to 9 patch single paths, 10 to 14 restore and 15 to
    // 19 scan.
    const unsigned kind = random() % 20;
    run.verb = kind < 7    ? Verb::PatchFolder
               : kind < 10 ? Verb::PatchPaths
               : kind < 15 ? Verb::RestorePaths
                           : Verb::ScanFolder;
    for (const auto& [name, bytes] : original) {
      const bool all = run.verb == Verb::PatchFolder || run.verb == Verb::ScanFolder;
      if (all || random() % 2 == 0) run.targets.push_back(name);
    }
    // About one path run in sixteen draws no module at all; it gets A.esp so that the command line
    // still names one.
    if (run.targets.empty()) run.targets.push_back("A.esp");
    // Of ten draws, 0 to 3 run whole, 4 to 6 stop and go on, 7 to 9 are killed at their stop.
    const unsigned fault = random() % 10;
    if (fault >= 4) {
      // The 1 is added because a stopAt of 0 means no stop; the range is 1 up to and including the
      // counted steps.
      run.stopAt = 1 + random() % stepsOf[run.verb];
      run.killAtStop = fault >= 7;
      run.afterOthers = random() % 2 == 0;
      run.delayMs = static_cast<int>(random() % 30);
    }
    return run;
  }

  // Runs them all at once; false when the round outlived its time.
  bool runAll(std::vector<Process>& runs) {
    size_t running = 0;
    // All are started before the first wait, so that they overlap. Each pid is stored at once,
    // since the deadline below kills by it.
    for (size_t i = 0; i < runs.size(); ++i) {
      runs[i].pid = start(runs[i], i);
      ++running;
    }
    std::map<pid_t, Clock::time_point> stoppedAt;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (running > 0) {
      if (Clock::now() > deadline) {
        for (Process& run : runs) {
          if (run.pid > 0) ::kill(run.pid, SIGKILL);  // an ended run's pid may be another's now
        }
        return false;
      }
      int status = 0;
      // WUNTRACED also reports children that have stopped, not just ended; WNOHANG returns at
      // once, so that the loop can watch the deadline and release stopped runs.
      const pid_t pid = ::waitpid(-1, &status, WUNTRACED | WNOHANG);
      if (pid > 0) {
        for (Process& run : runs) {
          if (run.pid != pid) continue;
          if (WIFSTOPPED(status)) {
            run.stopped = true;
            stoppedAt[pid] = Clock::now();
          } else {
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.killed = WIFSIGNALED(status);
            // Once reaped, the number may be given to a new process. Negated, it matches no later
            // waitpid result and passes no "pid > 0" test.
            run.pid = -pid;  // ended
            --running;
          }
        }
        // Takes in all waiting reports before any run is released, so that the choice below rests
        // on the latest known states.
        continue;
      }
      for (Process& run : runs) {
        if (!run.stopped || run.released || run.pid < 0) continue;
        // True when each other run has ended or is stopped and not yet released. Two stopped runs
        // that both wait for the others cannot block each other: the first in the list is
        // released, counts as running from then on, and the second follows once it has ended.
        bool othersWaiting = true;
        for (const Process& other : runs) {
          if (&other != &run && other.pid > 0 && !(other.stopped && !other.released)) {
            othersWaiting = false;
          }
        }
        const bool due = run.afterOthers ? othersWaiting
                                         : Clock::now() - stoppedAt[run.pid] >=
                                               std::chrono::milliseconds(run.delayMs);
        if (!due) continue;
        run.released = true;
        ::kill(run.pid, run.killAtStop ? SIGKILL : SIGCONT);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Read after the last run has ended, when nothing is still being written to these files.
    for (size_t i = 0; i < runs.size(); ++i) {
      runs[i].out = readAll(outputs / (std::to_string(i) + ".out"));
      runs[i].err = readAll(outputs / (std::to_string(i) + ".err"));
    }
    return true;
  }

  // Reads the file anew at each call, so in the checks it tells the state the round ended in, not
  // the state when a line was printed.
  bool isPatched(const std::string& name) const {
    return patched.count(name) != 0 && readAll(folder / name) == patched.at(name);
  }

  // Every line of every run against what the round can have done; the count of those it belies.
  int untrueLines(const std::vector<Process>& runs, const std::map<std::string, int>& start,
                  std::ostringstream& why) const {
    // Gathered over all runs before any line is judged, as the cause of one run's line may stand
    // in the output of a run later in the list.
    std::set<std::string> saidPatched;
    std::set<std::string> saidRestored;
    std::set<std::string> killedPatching;
    std::set<std::string> killedRestoring;
    for (const Process& run : runs) {
      for (const std::string& line : linesOf(run.out, run.killed)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        // Without a colon find gives npos, and the length becomes so large that substr takes the
        // rest of the line.
        const std::string name(fileNamePart(line.substr(tab + 1, line.find(':', tab) - tab - 1)));
        if (line.starts_with("patched\t")) saidPatched.insert(name);
        if (line.starts_with("restored\t")) saidRestored.insert(name);
      }
      for (const std::string& target : run.targets) {
        // A killed run may have finished a module without getting to say so, so each of its
        // targets counts as possibly done.
        if (run.killed && run.verb == Verb::RestorePaths) killedRestoring.insert(target);
        if (run.killed && (run.verb == Verb::PatchFolder || run.verb == Verb::PatchPaths)) {
          killedPatching.insert(target);
        }
      }
    }
    int untrue = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
      const Process& run = runs[r];
      const auto belie = [&](const std::string& line) {
        ++untrue;
        why << "run " << r << " (" << argsOf(run)[0] << (run.killed ? ", killed" : "")
            << "): " << line << "\n";
      };
      // Whether a different run of this round could have written the module. A run cannot be its
      // own excuse for finding a module busy or changed.
      const auto otherWriter = [&](const std::string& name) {
        for (size_t o = 0; o < runs.size(); ++o) {
          if (o != r && runs[o].writes() && runs[o].targetsModule(name)) return true;
        }
        return false;
      };
      const bool patching = run.verb == Verb::PatchFolder || run.verb == Verb::PatchPaths;
      const std::vector<std::string> lines = linesOf(run.out, run.killed);
      std::map<std::string, int> perModule;
      int yes = 0;
      int patchedLines = 0;
      int restoredLines = 0;
      int failedOrLeft = 0;
      int missing = 0;
      for (const std::string& line : lines) {
        const size_t tab = line.find('\t');
        // A line without a tab is the count, held against the tally so far, so it has to come
        // after the module lines. Two "Yes" among four modules must give "2 of 4 module(s) need
        // patching".
        if (tab == std::string::npos) {
          const std::string count = std::to_string(patching                         ? patchedLines
                                                   : run.verb == Verb::RestorePaths ? restoredLines
                                                                                    : yes);
          const bool countTrue = patching ? line == count + " module(s) patched"
                                 : run.verb == Verb::RestorePaths
                                     ? line == count + " module(s) restored"
                                     : line == count + " of " + std::to_string(perModule.size()) +
                                                   " module(s) need patching";
          if (!countTrue) belie(line);
          continue;
        }
        const std::string word = line.substr(0, tab);
        const size_t colon = line.find(": ", tab);
        const std::string path =
            line.substr(tab + 1, colon == std::string::npos ? std::string::npos : colon - tab - 1);
        const std::string reason = colon == std::string::npos ? "" : line.substr(colon + 2);
        const std::string name(fileNamePart(path));
        ++perModule[name];
        const bool needy = patched.count(name) != 0;
        // From the round's starting state: 1 is patched, and both 1 and 2 have a backup.
        const bool wasPatched = start.count(name) != 0 && start.at(name) == 1;
        const bool hadBackup = start.count(name) != 0 && start.at(name) != 0;
        const bool patchedOnce = saidPatched.count(name) != 0 || killedPatching.count(name) != 0;
        const bool restoredOnce = saidRestored.count(name) != 0 || killedRestoring.count(name) != 0;
        bool truth = false;
        if (word == "patched" && patching) {
          ++patchedLines;
          // The module must still be patched at the end, unless some run restored it or was killed
          // while it may have been doing so.
          truth = needy && (isPatched(name) || restoredOnce) && colon == std::string::npos;
        } else if (word == "clean" && patching) {
          // Clean is true of a module that needs nothing, one that began patched, or one that
          // another run may have patched first.
          truth = !needy || wasPatched || (patchedOnce && otherWriter(name));
        } else if (word == "restored" && run.verb == Verb::RestorePaths) {
          ++restoredLines;
          // A restore needs a backup, from the start or made by a patch in this round. If the
          // module ends up patched, a patch must have come after it.
          truth = (hadBackup || patchedOnce) && (!isPatched(name) || patchedOnce);
        } else if (word == "Yes" && run.verb == Verb::ScanFolder) {
          ++yes;
          // A module that began patched can need patching only if a restore may have come in
          // between.
          truth = needy && (!wasPatched || restoredOnce);
        } else if (word == "No" && run.verb == Verb::ScanFolder) {
          truth = !needy || wasPatched || patchedOnce;
        } else if (word == "unchanged" && run.writes()) {
          ++failedOrLeft;
          if (reason == "another program is patching it." ||
              reason == "it changed while it was being patched.") {
            // Both reasons blame someone else, so they hold only if another writing run had this
            // module as a target.
            truth = otherWriter(name);
          } else if (reason.starts_with("it has no backup ")) {
            ++missing;
            // A backup present at the start stays through the round, so this reason is believed
            // only of a module laid out without one.
            truth = run.verb == Verb::RestorePaths && !hadBackup;
          }
        }
        // "failed" and anything else: no fault of the file layer was made in this folder.
        if (!truth) belie(line);
      }
      // Nothing is expected on stderr, from a killed run either.
      for (const std::string& line : linesOf(run.err, run.killed)) belie("(stderr) " + line);
      // A killed run may lack lines, its count and an exit status, so the checks for completeness
      // do not apply to it.
      if (run.killed) continue;
      // A whole run says one line for each module, and its count, and exits as they say.
      for (const std::string& target : run.targets) {
        if (perModule[target] != 1) belie("(no single line for " + target + ")");
      }
      if (lines.empty() || lines.back().find('\t') != std::string::npos) belie("(no count)");
      int expected = 0;
      if (patching) {
        expected = failedOrLeft > 0 ? 3 : 0;
      } else if (run.verb == Verb::RestorePaths) {
        // A missing backup outweighs the other reasons: one module without a backup and one busy
        // give 1, not 3.
        expected = missing > 0 ? 1 : failedOrLeft > 0 ? 3 : 0;
      } else {
        expected = yes > 0 ? 3 : 0;
      }
      if (run.status != expected) belie("(exit status " + std::to_string(run.status) + ")");
    }
    return untrue;
  }

  // Every file of the folder after the round; `anyKilled` allows a killed run's temporaries.
  void judgeFiles(bool anyKilled, std::ostringstream& why) {
    for (const auto& [name, bytes] : original) {
      const std::string now = readAll(folder / name);
      const bool isOriginal = now == bytes;
      if (!isOriginal && !isPatched(name)) {
        ++figures.lost;
        why << name << " is neither the original nor the patched module\n";
      }
      if (!hasTime(folder / name)) {
        ++figures.dates;
        why << name << " lost its time\n";
      }
      const fs::path backup = folder / (name + ".bak");
      if (fs::exists(backup)) {
        if (readAll(backup) != bytes) {
          ++figures.lost;
          why << name << ".bak is not the original\n";
        }
        if (!hasTime(backup)) {
          ++figures.dates;
          why << name << ".bak lost its time\n";
        }
      } else if (!isOriginal) {
        // Without a backup only the original bytes will do, since otherwise they exist nowhere in
        // the folder.
        ++figures.lost;
        why << name << " is patched and its original is gone\n";
      }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const bool module = original.count(name) != 0;
      // Drops the four characters of ".bak": "A.esp.bak" is allowed because A.esp is a module.
      const bool backup = name.ends_with(".bak") && original.count(name.substr(0, name.size() - 4));
      // A name from which no owner can be read matches no module and falls through to stray, as
      // does a temporary file of some unknown module.
      const bool temporary = original.count(std::string(temporaryOwner(name).value_or(""))) != 0;
      if (module || backup || (temporary && anyKilled)) continue;
      ++figures.stray;
      why << "left over: " << name << "\n";
    }
  }

  // One plain run afterwards: every needy module patched over its original, nothing else.
  void judgeLaterRun(std::ostringstream& why) {
    Process later;
    later.verb = Verb::PatchFolder;
    for (const auto& [name, bytes] : original) later.targets.push_back(name);
    // This run takes index 0 and overwrites that output file; the round's own output has been read
    // into memory by then.
    std::vector<Process> one = {later};
    ASSERT_TRUE(runAll(one));
    // Filled in after the run, so a module it patched and one it found patched both appear as 1,
    // and "patched" and "clean" are both accepted. With no other run beside it, a module reported
    // as busy or changed is belied.
    std::map<std::string, int> unknown;  // the state it starts from is whatever the round left
    for (const auto& [name, bytes] : original) {
      unknown[name] = isPatched(name) ? 1 : fs::exists(folder / (name + ".bak")) ? 2 : 0;
    }
    figures.untrue += untrueLines(one, unknown, why);
    std::set<std::string> expected;
    for (const auto& [name, bytes] : original) {
      expected.insert(name);
      if (patched.count(name) != 0) {
        expected.insert(name + ".bak");
        if (!isPatched(name)) {
          ++figures.lost;
          why << "the later run left " << name << " unpatched\n";
        }
      }
    }
    // No killed run excuses a temporary file here, so the later run must also have cleared away
    // what the round's killed runs left.
    judgeFiles(false, why);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    // Adds a line to the message but no count: a missing backup has already been counted as lost.
    if (names != expected) {  // each file left over is counted once, above
      why << "after the later run the folder holds other files than the modules and backups\n";
    }
  }
};

TEST_F(ManyRuns, EveryFileAndEveryLineHoldsWhateverTheInterleaving) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kDefaultSeconds = 20;  // each sanitized run is slower
#else
  constexpr int kDefaultSeconds = 50;
#endif
  const char* secondsText = std::getenv("QS_MANY_RUNS_SECONDS");
  const char* roundsText = std::getenv("QS_MANY_RUNS_ROUNDS");
  const char* seedText = std::getenv("QS_MANY_RUNS_SEED");
  // A bound on rounds alone switches the time limit off, as 0 seconds means none; with both set,
  // whichever is reached first ends the loop.
  const int seconds = secondsText ? std::atoi(secondsText) : roundsText ? 0 : kDefaultSeconds;
  const int rounds = roundsText ? std::atoi(roundsText) : 0;
  const uint32_t firstSeed = seedText ? static_cast<uint32_t>(std::atol(seedText)) : 1;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  // Each round has its own seed, so a failed one can be laid out and planned again without those
  // before it. How the system interleaves the processes may still differ.
  for (uint32_t seed = firstSeed;; ++seed) {
    if (rounds > 0 && figures.rounds >= rounds) break;
    // Looked at between rounds only, so the last round may run past the end.
    if (seconds > 0 && Clock::now() >= end) break;
    std::mt19937 random(seed);
    const std::map<std::string, int> start = lay(random);
    // Two to eight runs.
    std::vector<Process> runs(2 + random() % 7);
    for (Process& run : runs) run = plan(random);
    ASSERT_TRUE(runAll(runs)) << "round " << seed << " did not end within a minute";
    std::ostringstream why;
    bool anyKilled = false;
    for (const Process& run : runs) {
      ++figures.runs;
      figures.stopped += run.stopped && !run.killed ? 1 : 0;
      figures.killed += run.killed ? 1 : 0;
      anyKilled = anyKilled || run.killed;
    }
    // Copied before the first check, so that a difference afterwards belongs to this round.
    const Figures before = figures;
    // This and judgeFiles() must come before judgeLaterRun(), whose patch run changes the folder
    // they judge.
    figures.untrue += untrueLines(runs, start, why);
    judgeFiles(anyKilled, why);
    judgeLaterRun(why);
    ++figures.rounds;
    const bool sound = figures.lost == before.lost && figures.dates == before.dates &&
                       figures.stray == before.stray && figures.untrue == before.untrue;
    // EXPECT rather than ASSERT: a bad round is reported and the next ones still run.
    EXPECT_TRUE(sound) << "round " << seed << " (QS_MANY_RUNS_SEED=" << seed
                       << " QS_MANY_RUNS_ROUNDS=1 repeats it):\n"
                       << why.str();
  }
  std::cout << "many runs: rounds " << figures.rounds << ", runs " << figures.runs
            << ", stopped and let go on " << figures.stopped << ", killed " << figures.killed
            << ", modules or backups lost " << figures.lost << ", times lost " << figures.dates
            << ", files left over " << figures.stray << ", untrue lines " << figures.untrue << "\n";
  // Without these two, a test in which no round ran or no run was killed would pass with every
  // fault count at zero.
  EXPECT_GT(figures.rounds, 0);
  EXPECT_GT(figures.killed, 0);
}

}  // namespace
}  // namespace qs
