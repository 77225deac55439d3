// The locked append between processes: a writer that appends as NFS clients do (the file's end
// found first, the bytes written there after a while) under the same lock never has its line
// overwritten by a locked append from another process, nor overwrites one; many processes'
// locked appends all land whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "timed_read.h"

namespace lintel {
namespace {

class LockedAppendTest : public testing::FrameworkTest {};

// In a child: takes the lock that locked appends take, says so through `ready`, finds the end of
// the file, waits `ms` and writes `line` there, as an NFS client's append does without O_APPEND's
// guarantee; then lets go of the lock.
pid_t AppendLikeNfs(const std::string& path, const std::string& line, int ms, int ready) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  flock wholeFile{};
  wholeFile.l_type = F_WRLCK;
  wholeFile.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_SETLKW, &wholeFile) != 0) _exit(1);
  off_t end = lseek(fd, 0, SEEK_END);
  (void)!write(ready, "L", 1);
  usleep(static_cast<useconds_t>(ms) * 1000);
  (void)!pwrite(fd, line.data(), line.size(), end);
  _exit(0);  // the lock goes with the process
}

TEST_F(LockedAppendTest, WaitsForAnotherWritersLock) {
  AppendLine("shared.log", "first");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = AppendLikeNfs((dir.path() / "shared.log").string(), "from the other machine\r\n",
                               300, ready[1]);
  char said = 0;
  ASSERT_EQ(testing::ReadWithin(ready[0], &said, 1), 1);  // it holds the lock and knows the end
  AppendLine("shared.log", "from this one", AppendLock::kLocked);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("shared.log"), "first\r\nfrom the other machine\r\nfrom this one\r\n");
  close(ready[0]);
  close(ready[1]);
}

TEST_F(LockedAppendTest, ManyProcessesAppendWholeLines) {
  constexpr int kWriters = 8;
  constexpr int kLines = 50;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      int failed = 0;
      for (int i = 0; i < kLines; ++i) {
        try {
          AppendLines("shared.log", {std::string(200, static_cast<char>('a' + w)), "end"},
                      AppendLock::kLocked);
        } catch (const RuntimeError&) {
          ++failed;
        }
      }
      _exit(failed);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  LineReader reader("shared.log");
  Text text;
  int pairs = 0;
  while (reader.Next(text)) {
    ASSERT_EQ(text.size(), 200u);
    EXPECT_EQ(text, std::string(200, text[0]));
    ASSERT_TRUE(reader.Next(text));
    EXPECT_EQ(text, "end");  // each append's two lines stay together
    ++pairs;
  }
  EXPECT_EQ(pairs, kWriters * kLines);
}

}  // namespace
}  // namespace lintel
