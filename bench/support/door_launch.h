// Starting the built door as BBS software starts it: a scratch session directory with the door's
// configuration, a DOOR.SYS and the door's settings; fork and exec in that directory with the
// caller on a socket and no sysop console; the caller's end of that socket, which reads what the
// door sends and types keys; and the door reaped at the end. Plain programs (cat, true) start the
// same way, as the references the door is measured against. Also the ANSI art the door is given
// to show.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// What every benchmark takes on its command line: the door to measure (the built shunner, or
// another build named by its path) and --short for shorter runs.
struct Options {
  std::string door;
  bool shortRuns = false;
};
Options ParseOptions(int argc, char** argv);

void WriteFile(const fs::path& path, const std::string& contents);

// Removes a scratch directory with all it holds when the scope ends, so that a run that fails
// leaves nothing behind (some hold a list of a gigabyte).
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path dir) : dir_(std::move(dir)) {}
  ~RemovedAtEnd();
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path dir_;
};

// A scratch directory holding door.cfg, a DOOR.SYS for `caller` (60 minutes left, the sysop's
// screen display on) and the door's sysop.cfg with `settings`.
fs::path MakeSessionDir(const std::string& caller, const std::string& settings);

// A session in which Shunner shows the caller a file (its mode "C"): the caller is on
// shunner.lst and sysop.cfg names show.txt, which holds `file`. The door shows the file and then
// waits at the press-Enter prompt until the caller presses a key.
fs::path MakeShowFileSession(const std::string& file);

// ANSI art of at least `bytes` bytes (at least one row): rows of 80 shaded blocks (code page 437)
// in changing colours, the cursor saved at the top as drawings that come back to it do. Shown
// by Shunner, it goes whole as one block.
std::string AnsiArt(std::size_t bytes);

// The last characters of the prompts as the caller receives them, after the colour codes of
// their markup. The paging prompt's first half ends like the press-Enter prompt.
inline constexpr std::string_view kPressEnterEnd = "> to Continue ";
inline constexpr std::string_view kPagingEnd = "> to Exit ";

// How a child reaches its caller: the door's way (the socket as descriptor 3, LINTEL_LINK=fd:3),
// or a plain program's (the socket on standard input and output).
enum class CallerOn { kDescriptor3, kStandardIo };

// A child started on a socket; `caller` is the benchmark's end of it.
struct Child {
  std::string program;
  pid_t pid = -1;
  int caller = -1;
};

// Forks and execs args[0] in dir with the caller's socket, the rest of standard input and output
// on /dev/null, LINTEL_CONSOLE=none; no descriptor of the benchmark leaks into the child.
Child Start(const fs::path& dir, const std::vector<std::string>& args,
            CallerOn on = CallerOn::kDescriptor3);

// Waits for the child to end, then closes the caller's end; throws unless it exited with status
// 0. Returns its resource usage.
rusage Reap(Child& child);

// The caller's side of the link: the bytes the child sent, read as they arrive. Every wait gives
// up with an error after `timeout`, or when the child closes the link before the awaited bytes.
class CallerSide {
 public:
  explicit CallerSide(int socket) : socket_(socket) {}

  // Reads until `text` has arrived; everything up to its end is consumed.
  void WaitFor(std::string_view text, std::chrono::seconds timeout = std::chrono::seconds(60));
  // Drops what arrives until nothing has come for `quiet`: the child has finished what it was
  // sending and sleeps, so that the next byte is the answer to what is typed next.
  void DropUntilQuiet(std::chrono::milliseconds quiet);
  // Waits for the next byte.
  void WaitForByte(std::chrono::seconds timeout = std::chrono::seconds(60));
  // Reads until a NUL byte or end of file, whichever comes first, in chunks of 64 KiB; returns
  // the number of bytes before it. The bytes after the NUL stay for the next wait.
  std::size_t ReadBlock(std::chrono::seconds timeout = std::chrono::seconds(60));
  void Type(std::string_view keys);

 private:
  // Appends one read to pending_; false at end of file.
  bool ReadMore(std::chrono::steady_clock::time_point deadline);

  int socket_;
  std::string pending_;
};

}  // namespace bench
