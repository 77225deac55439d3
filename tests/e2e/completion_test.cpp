// The bash completions installed with the programs, run in bash as the shell runs them: the node
// numbers lintel-monitor is offered from the sockets of its run directory, and lintel-run-door's
// options, the values of its options and the door's own arguments.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fakes.h"

namespace lintel::testing {
namespace {

namespace fs = std::filesystem;

// A word of a shell command, quoted.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the completion of `program` (its function `function`) offers for the command line
// `words`, the last being the word being completed, with `environment` (NAME=VALUE words) set
// and `directory` the current one.
std::set<std::string> Offered(const std::string& program, const std::string& function,
                              const std::vector<std::string>& words, const std::string& environment,
                              const fs::path& directory) {
  std::string array;
  for (const std::string& word : words) array += " " + Quoted(word);
  const std::string script = "source " + Quoted(std::string(COMPLETION_DIR) + "/" + program) +
                             "; COMP_WORDS=(" + array +
                             "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
                             " 2>/dev/null; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string command = "cd " + Quoted(directory.string()) +
                              " && env -u LINTEL_RUNDIR -u XDG_RUNTIME_DIR " + environment +
                              " bash --norc -c " + Quoted(script);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::set<std::string> offered;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

void MakeSocket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
      << path << ": " << std::strerror(errno);
  close(fd);
}

TEST(Completion, LintelMonitorOffersTheNodesOfTheRunDirectory) {
  ScratchDir dir;
  const fs::path run = dir.path() / "run";
  fs::create_directories(run / "lintel");
  for (const char* name : {"node1.sock", "node12.sock", "node-3.sock", "nodeX.sock"})
    MakeSocket(run / name);
  MakeSocket(run / "lintel" / "node7.sock");
  dir.Write("run/node5.sock", "not a socket");
  const std::string rundir = "LINTEL_RUNDIR=" + Quoted(run.string());
  const std::string options[] = {"--help", "-h", "--version"};
  struct Case {
    std::vector<std::string> words;
    std::string environment;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {{"lintel-monitor", ""}, rundir, {"1", "12", "-3", "--help", "-h", "--version"}},
      {{"lintel-monitor", "1"}, rundir, {"1", "12"}},
      {{"lintel-monitor", "-"}, rundir, {"-3", "--help", "-h", "--version"}},
      {{"lintel-monitor", "1", ""}, rundir, {}},
      // Without LINTEL_RUNDIR, the directory under XDG_RUNTIME_DIR, as the monitor looks there.
      {{"lintel-monitor", ""},
       "XDG_RUNTIME_DIR=" + Quoted(run.string()),
       {"7", "--help", "-h", "--version"}},
      {{"lintel-monitor", ""},
       "LINTEL_RUNDIR=" + Quoted((dir.path() / "none").string()),
       {std::begin(options), std::end(options)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.words.back());
    EXPECT_EQ(Offered("lintel-monitor", "_lintel_monitor", c.words, c.environment, dir.path()),
              c.offered);
  }
}

TEST(Completion, LintelRunDoorOffersItsOptionsTheirValuesAndThenFiles) {
  ScratchDir dir;
  dir.Write("door.cfg", "");
  dir.Write("sample/DOOR.SYS", "");
  const std::set<std::string> options = {"-C", "-f", "-t", "-w", "-k",     "-H",
                                         "-l", "-e", "-s", "-h", "--help", "--version"};
  struct Case {
    std::vector<std::string> words;
    std::set<std::string> offered;  // exactly, or
    std::string among;              // a word that must be among what is offered
  };
  const Case cases[] = {
      {{"lintel-run-door", "-"}, options, ""},
      {{"lintel-run-door", "-l", ""}, {"fd", "telnet", "stdio", "terminal", "tcp"}, ""},
      {{"lintel-run-door", "-l", "t"}, {"telnet", "terminal", "tcp"}, ""},
      {{"lintel-run-door", "-C", "s"}, {"sample"}, ""},
      {{"lintel-run-door", "-f", "do"}, {"door.cfg"}, ""},
      {{"lintel-run-door", "-w", ""}, {}, ""},
      {{"lintel-run-door", "-s", ""}, {}, ""},
      // The value of -w is not the door: options are still offered after it.
      {{"lintel-run-door", "-w", "Press", "-"}, options, ""},
      // After the door, its own arguments: files, options among them none.
      {{"lintel-run-door", "-H", "./door", "do"}, {"door.cfg"}, ""},
      {{"lintel-run-door", "-C", "sample", "./door", "-"}, {}, ""},
      // The door itself: a program or a file.
      {{"lintel-run-door", "-s", "5", "bas"}, {}, "bash"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    SCOPED_TRACE(line);
    std::set<std::string> offered =
        Offered("lintel-run-door", "_lintel_run_door", c.words, "", dir.path());
    if (c.among.empty())
      EXPECT_EQ(offered, c.offered);
    else
      EXPECT_TRUE(offered.contains(c.among)) << offered.size() << " words";
  }
}

}  // namespace
}  // namespace lintel::testing
