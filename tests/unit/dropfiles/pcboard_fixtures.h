// Fixtures of the PCBoard files, laid out field by field from their format tables: a 128-byte
// PCBOARD.SYS, a 258-byte USERS.SYS, 400-byte user-file records and a 119-line PCBOARD.DAT.
// The bytes are put here by hand, independently of the code under test. Also the test fixture
// that the PCBOARD.SYS and USERS.SYS tests share, with its runs over tables of field cases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "fakes.h"
#include "lintel/errors.h"
#include "lintel/session.h"

namespace lintel::testing {

// The bytes of a binary file, with fields put at explicit offsets, little-endian.
class Layout {
 public:
  explicit Layout(std::size_t size, char fill = ' ') : bytes_(size, fill) {}
  explicit Layout(std::string bytes) : bytes_(std::move(bytes)) {}

  Layout& Text(std::size_t offset, std::size_t width, std::string_view text, char pad = ' ') {
    for (std::size_t i = 0; i < width; ++i) bytes_.at(offset + i) = i < text.size() ? text[i] : pad;
    return *this;
  }
  Layout& Bytes(std::size_t offset, std::string_view raw) { return Text(offset, raw.size(), raw); }
  Layout& Byte(std::size_t offset, int value) {
    bytes_.at(offset) = static_cast<char>(value & 0xFF);
    return *this;
  }
  Layout& Le16(std::size_t offset, int value) {
    return Byte(offset, value).Byte(offset + 1, value >> 8);
  }
  Layout& Le32(std::size_t offset, std::int64_t value) {
    for (int i = 0; i < 4; ++i) Byte(offset + i, static_cast<int>(value >> (8 * i)));
    return *this;
  }
  // Distinct bytes 0x80, 0x81, ... over a stretch the formats leave to the BBS.
  Layout& Opaque(std::size_t offset, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) Byte(offset + i, static_cast<int>(0x80 + offset + i));
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Two little-endian bytes, for expected field contents.
inline std::string Le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string Le32(std::int64_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// A PCBOARD.SYS for JOHN DOE on node 3, user record 7, with every field set.
inline Layout PcbSysLayout() {
  Layout pcb(128);
  pcb.Text(0, 2, "-1").Text(2, 2, " 0").Text(4, 2, "-1").Text(6, 2, " 0");
  pcb.Text(8, 1, "N").Text(9, 2, "-1").Text(11, 1, "Y").Text(12, 1, "A");
  pcb.Text(13, 5, "38400").Text(18, 5, "14400").Le16(23, 7);
  pcb.Text(25, 15, "JOHN").Text(40, 12, "SECRET").Le16(52, 845).Le16(54, 12);
  pcb.Text(56, 5, "14:05").Le16(61, 90).Le16(63, 100).Text(65, 1, "3").Opaque(66, 14);
  pcb.Text(80, 4, "FR").Text(84, 25, "JOHN DOE").Le16(109, 75).Byte(111, 3);
  pcb.Opaque(112, 13).Text(125, 1, "2").Opaque(126, 2);
  return pcb;
}

// The caller's record in the user file.
inline Layout UserRecordLayout() {
  Layout user(400);
  user.Opaque(0, 25).Text(25, 24, "SPRINGFIELD").Opaque(49, 12);
  user.Text(61, 13, "555-0101").Text(74, 13, "555-0202").Text(87, 6, "930115");
  user.Text(98, 1, "Y").Text(99, 1, "Z").Text(101, 6, "941201").Byte(107, 110);
  user.Le16(108, 42).Byte(110, 23).Le16(111, -2).Le16(113, 300);
  user.Text(123, 30, "Likes doors").Le16(183, 33).Text(185, 6, "951231");
  return user;
}

// A user file of `records` records; record `caller` is the caller's, the others filler.
inline std::string UserFile(int records = 7, int caller = 7) {
  std::string file;
  for (int n = 1; n <= records; ++n)
    file += n == caller ? UserRecordLayout().bytes() : Layout(400, 'x').bytes();
  return file;
}

// A PCBOARD.DAT of `count` lines with `end` after each; lines 29 and 30 name the user file and
// the caller log.
inline std::string PcboardDat(const std::string& users = "USERS",
                              const std::string& callerLog = "CALLER", int count = 119,
                              const std::string& end = "\r\n") {
  std::string file;
  for (int n = 1; n <= count; ++n)
    file += (n == 29 ? users : n == 30 ? callerLog : "line " + std::to_string(n)) + end;
  return file;
}

// A USERS.SYS for the caller of PcbSysLayout, with values of its own where the two files
// overlap: the 40-byte header and the 258-byte record.
inline Layout UsersSysLayout() {
  Layout users(258, '\0');
  users.Opaque(0, 39).Byte(39, 0);
  users.Text(40, 26, "JOHN Q DOE", '\0').Text(66, 25, "SHELBYVILLE", '\0');
  users.Text(91, 13, "USERPW", '\0').Text(104, 14, "555-1111", '\0');
  users.Text(118, 14, "555-2222", '\0').Le16(132, 0x1234).Text(134, 6, "09:30 ");
  users.Byte(140, 1).Text(141, 1, "Z").Opaque(142, 3).Le16(145, 120).Le16(147, 43);
  users.Byte(149, 23).Le16(150, 7).Le16(152, -3).Opaque(154, 4);
  users.Text(158, 31, "Likes doors", '\0').Opaque(189, 31).Le16(220, 15).Opaque(222, 28);
  users.Le32(250, 0x12345).Le32(254, 70000);
  return users;
}

// The code of the run-time error a procedure raises; -1 when it raises none.
template <typename F>
int ErrorCodeOf(F&& procedure) {
  try {
    procedure();
  } catch (const RuntimeError& error) {
    return error.code();
  }
  return -1;
}

// The offsets at which two files differ, and a description of a length difference.
inline std::string Differences(const std::string& before, const std::string& after) {
  std::string report;
  if (before.size() != after.size())
    report +=
        "sizes " + std::to_string(before.size()) + " and " + std::to_string(after.size()) + "; ";
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    if (before[i] != after[i]) report += std::to_string(i) + " ";
  return report;
}

inline std::string Num(std::int64_t value) {
  return std::to_string(value);
}

// A field the reader stores: the bytes put at an offset of the drop file, and what it gives.
struct ReadCase {
  const char* what;
  std::size_t offset;
  std::string bytes;
  std::function<std::string()> field;
  std::string expected;
};

// A field the writer puts back: a change to the record read, and the bytes it gives at an offset.
struct WriteCase {
  const char* what;
  std::function<void()> change;
  std::size_t offset;
  std::string expected;
};

// A broken set of files, and the code of the run-time error the reader raises on it.
struct FailureCase {
  const char* what;
  std::function<void(const ScratchDir&)> arrange;
  int code;
};

// A PCBoard drop file with the files around it in the scratch directory, PCBDAT unset, and the
// runs over tables of cases, each case on fixtures written afresh.
class PcboardFilesTest : public FrameworkTest {
 protected:
  PcboardFilesTest(const char* dropFile, void (*reader)(), void (*writer)())
      : dropFile_(dropFile), reader_(reader), writer_(writer) {}

  void SetUp() override {
    FrameworkTest::SetUp();
    unsetenv("PCBDAT");
    WriteFixtures();
  }
  void TearDown() override {
    unsetenv("PCBDAT");
    FrameworkTest::TearDown();
  }

  // The drop file and the files around it, and a fresh record.
  virtual void WriteFixtures() = 0;
  // Leaves the record read as if the door had spent no time.
  virtual void SpendNoTime() { Session.MinutesLeft = Session.MinutesAllowed; }

  // Reads the drop file, spends no time, lets `change` act on the record and writes it back.
  void ReadAndWriteBack(const std::function<void()>& change = [] {}) {
    reader_();
    SpendNoTime();
    change();
    writer_();
  }

  // Reads a drop file of `layout` with each case's bytes put in, and checks what is stored.
  void ExpectEachFieldRead(std::span<const ReadCase> cases, const Layout& layout, Int16 type) {
    for (const auto& c : cases) {
      WriteFixtures();
      dir.Write(dropFile_, Layout(layout).Bytes(c.offset, c.bytes).bytes());
      reader_();
      EXPECT_EQ(c.field(), c.expected) << c.what;
      EXPECT_EQ(Session.DropFileType, type);
    }
  }

  // Writes back a drop file of `original` after each case's change; the file must then be
  // `unchanged` with the case's bytes put in.
  void ExpectEachFieldWritten(std::span<const WriteCase> cases, const std::string& original,
                              const std::string& unchanged) {
    for (const auto& c : cases) {
      WriteFixtures();
      dir.Write(dropFile_, original);
      ReadAndWriteBack(c.change);
      std::string expected = unchanged;
      expected.replace(c.offset, c.expected.size(), c.expected);
      EXPECT_EQ(dir.Read(dropFile_), expected)
          << c.what << ": differs at " << Differences(expected, dir.Read(dropFile_));
    }
  }

  // Reads after each case's arrangement and checks the run-time error raised.
  void ExpectEachFailure(std::span<const FailureCase> cases) {
    for (const auto& c : cases) {
      WriteFixtures();
      c.arrange(dir);
      EXPECT_EQ(ErrorCodeOf(reader_), c.code) << c.what;
    }
  }

 private:
  const char* dropFile_;
  void (*reader_)();
  void (*writer_)();
};

}  // namespace lintel::testing
