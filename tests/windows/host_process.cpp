/*
 * Forks a child whose output goes to temporary files, waits for it to end, then reads those files
 * into the result.
 */
#include "host_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/temp_dir.h"

namespace qs::test {

ProgramRun runProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  if (argv.empty()) throw std::invalid_argument("runProgram: no program");
  // Output goes to files, so that a program that prints much never waits on a full pipe.
  const TempDir outputs;
  const std::string outPath = outputs.file("out");
  const std::string errPath = outputs.file("err");
  std::vector<char*> args;
  // execvp takes non-const pointers but leaves the text unchanged; the strings stay owned by argv.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("runProgram: cannot fork");
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
      // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
      // from the test process.
      _exit(126);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  // A signal handled by the test can interrupt the wait, which is then repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("runProgram: lost " + argv[0]);
  }
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // 127 is how the child reports a failed execvp; a failed setup, 126, is returned as an ordinary
  // status.
  if (run.status == 127) throw std::runtime_error("runProgram: cannot start " + argv[0]);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

}  // namespace qs::test
