// Progress of long work on a terminal's stderr: in-process, and through the built program
// with stderr on a pseudo-terminal and on a pipe.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/progress.h"
#include "cli/verbs.h"
#include "run_qspatch.h"
#include "support/module_writer.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path.h"
#endif

namespace qs {
namespace {

using test::Lines;

// A module a little over the size from which progress is shown: many small records.
std::string largeModule() {
  std::string module = test::headerRecord() + test::bookRecord(test::Book());
  const std::string misc = test::record("MISC", test::subrecord("NAME", std::string(1000, 'm')));
  while (module.size() <= static_cast<size_t>(cli::ProgressLine::kMinBytes) + 100'000) {
    module += misc;
  }
  return module;
}

const std::string kReference = test::referenceFile({{"m\\Text_Octavo_01.nif", "qs_octavo", ""}});

test::QspatchRun runOnTerminal(test::MemoryMachine& machine, const std::vector<std::string>& args,
                               bool terminal) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  cli::Streams io{in, out, err, false, terminal};
  const int status = cli::run(args, io, machine.services());
  return {status, out.str(), err.str()};
}

TEST(Progress, OneLineOverALargeModuleOnATerminalAndNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string lastOut;
  };
  const Case cases[] = {
      {{"scan", "--ref", "/ref.dat", "/d/small.esp", "/d/big.esp"},
       "2 of 2 module(s) need patching"},
      {{"patch", "--ref", "/ref.dat", "/d/small.esp", "/d/big.esp"}, "2 module(s) patched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    for (const bool terminal : {true, false}) {
      SCOPED_TRACE(terminal ? "terminal" : "no terminal");
      test::MemoryMachine machine;
      machine.files.put("/ref.dat", kReference);
      machine.files.put("/d/small.esp", test::headerRecord() + test::bookRecord(test::Book()));
      machine.files.put("/d/big.esp", largeModule());
      const test::QspatchRun run = runOnTerminal(machine, c.args, terminal);
      EXPECT_EQ(test::linesOf(run.out).back(), c.lastOut) << run.err;
      if (!terminal) {
        EXPECT_EQ(run.err, "");
        continue;
      }
      // Drawn over in place from 0 to 100, never for the small module, erased at the end
      // of the walk (patch rewrites the module checked last from that walk's tables).
      EXPECT_EQ(run.err.find("small.esp"), std::string::npos) << run.err;
      const std::string erase = "\r" + std::string(std::string("  0%  big.esp").size(), ' ') + "\r";
      std::string rest = run.err;
      {
        for (const char* percent : {"  0%", "  1%", " 50%", " 99%", "100%"}) {
          const size_t at = rest.find(std::string("\r") + percent + "  big.esp");
          ASSERT_NE(at, std::string::npos) << percent << " in " << rest;
          rest.erase(0, at + 1);
        }
        ASSERT_EQ(rest.find(erase), std::string("100%  big.esp").size()) << rest;
        rest.erase(0, rest.find(erase) + erase.size());
      }
      EXPECT_EQ(rest, "");
      EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;
    }
  }
}

#ifndef _WIN32
// Runs the built qspatch with stderr on a pseudo-terminal (or a pipe) and gives what it wrote
// there; stdout goes to /dev/null.
std::string stderrOfProgram(const std::vector<std::string>& args, bool terminal) {
  int reader = -1;
  int writer = -1;
  if (terminal) {
    if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  } else {
    int ends[2];
    if (::pipe(ends) != 0) return "pipe failed";
    reader = ends[0];
    writer = ends[1];
  }
  const std::string program = programFolder() + "qspatch";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(writer, 2);
    ::close(reader);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(writer);
  std::string err;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(reader, chunk, sizeof chunk);
    if (got > 0) {
      err.append(chunk, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end of the pipe, or EIO once the terminal's last writer has gone
    }
  }
  ::close(reader);
  int status = 0;
  ::waitpid(child, &status, 0);
  return err;
}

TEST(Progress, TheProgramShowsItOnlyWhenStderrIsATerminal) {
  test::TempDir dir;
  const std::string ref = dir.write("ref.dat", kReference);
  const std::string big = dir.write("big.esp", largeModule());
  const std::string onTerminal = stderrOfProgram({"scan", "--ref", ref, big}, true);
  EXPECT_NE(onTerminal.find("\r100%  big.esp"), std::string::npos) << onTerminal;
  EXPECT_EQ(stderrOfProgram({"scan", "--ref", ref, big}, false), "");
}
#endif

}  // namespace
}  // namespace qs
