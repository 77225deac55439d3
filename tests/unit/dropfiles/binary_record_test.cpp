// Little-endian fields at explicit offsets, bounds checks, held stores, and the record-level
// file steps of the binary drop files.
#include "dropfiles/binary_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dropfiles/pcboard_fixtures.h"
#include "fakes.h"
#include "lintel/errors.h"

namespace lintel {
namespace {

using testing::ErrorCodeOf;
using testing::FrameworkTest;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(BinaryRecord, ReadsLittleEndianFieldsAtTheirOffsets) {
  const Bytes r = {0x34, 0x12, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetByte(r, 0), 0x34);
  EXPECT_EQ(GetInt16(r, 0), 0x1234);
  EXPECT_EQ(GetInt16(r, 2), -1);
  EXPECT_EQ(GetUint16(r, 2), 65535);
  EXPECT_EQ(GetInt16(r, 1), static_cast<Int16>(0xFF12));
  EXPECT_EQ(GetInt32(r, 4), 0x12345678);
  EXPECT_EQ(GetInt32(r, 8), -2);
  EXPECT_EQ(GetUint16(r, 10), 0xFFFF);
}

struct StoreCase {
  const char* what;
  std::function<void(ByteSpan)> put;
  Bytes expected;
};

TEST(BinaryRecord, StoresLittleEndianAndHoldsValuesAtTheFieldLimits) {
  const StoreCase cases[] = {
      {"int16", [](ByteSpan r) { PutInt16(r, 1, 0x1234); }, {0, 0x34, 0x12, 0, 0}},
      {"int16 -1", [](ByteSpan r) { PutInt16(r, 0, -1); }, {0xFF, 0xFF, 0, 0, 0}},
      {"int16 too big", [](ByteSpan r) { PutInt16(r, 0, 40000); }, {0xFF, 0x7F, 0, 0, 0}},
      {"int16 too small", [](ByteSpan r) { PutInt16(r, 0, -40000); }, {0x00, 0x80, 0, 0, 0}},
      {"uint16", [](ByteSpan r) { PutUint16(r, 0, 40000); }, {0x40, 0x9C, 0, 0, 0}},
      {"uint16 negative", [](ByteSpan r) { PutUint16(r, 0, -1); }, {0, 0, 0, 0, 0}},
      {"uint16 too big", [](ByteSpan r) { PutUint16(r, 0, 70000); }, {0xFF, 0xFF, 0, 0, 0}},
      {"byte", [](ByteSpan r) { PutByte(r, 4, 200); }, {0, 0, 0, 0, 200}},
      {"byte too big", [](ByteSpan r) { PutByte(r, 4, 300); }, {0, 0, 0, 0, 0xFF}},
      {"byte negative", [](ByteSpan r) { PutByte(r, 4, -1); }, {0, 0, 0, 0, 0}},
      {"int32", [](ByteSpan r) { PutInt32(r, 1, -2); }, {0, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"int32 too big", [](ByteSpan r) { PutInt32(r, 0, 1LL << 40); }, {0xFF, 0xFF, 0xFF, 0x7F, 0}},
      {"text padded", [](ByteSpan r) { PutText(r, 0, 4, "AB"); }, {'A', 'B', ' ', ' ', 0}},
      {"text cut", [](ByteSpan r) { PutText(r, 0, 2, "ABCD"); }, {'A', 'B', 0, 0, 0}},
      {"text NUL pad", [](ByteSpan r) { PutText(r, 1, 3, "A", '\0'); }, {0, 'A', 0, 0, 0}},
      {"char", [](ByteSpan r) { PutChar(r, 2, "XY"); }, {0, 0, 'X', 0, 0}},
      {"char empty", [](ByteSpan r) { PutChar(r, 2, ""); }, {0, 0, ' ', 0, 0}},
  };
  for (const auto& c : cases) {
    Bytes r(5, 0);
    c.put(r);
    EXPECT_EQ(r, c.expected) << c.what;
  }
}

TEST(BinaryRecord, TextFieldsRawOrWithTheirPaddingRemoved) {
  const std::string stored("  AB C\0\0 X\0", 11);
  const Bytes r(stored.begin(), stored.end());
  EXPECT_EQ(GetText(r, 0, 11), stored);
  EXPECT_EQ(GetPaddedText(r, 0, 6), "AB C");
  EXPECT_EQ(GetPaddedText(r, 0, 11), "AB C");  // old bytes after the terminator are not text
  EXPECT_EQ(GetPaddedText(r, 8, 3), "X");
  EXPECT_EQ(GetPaddedText(r, 6, 2), "");
  EXPECT_EQ(GetText(r, 11, 0), "");
}

TEST(BinaryRecord, AFieldPastTheEndIsInputPastEndAndTouchesNothing) {
  Bytes r(4, 7);
  const std::function<void()> outside[] = {
      [&] { GetInt16(r, 3); },
      [&] { GetInt32(r, 1); },
      [&] { GetByte(r, 4); },
      [&] { GetText(r, 2, 3); },
      [&] { GetPaddedText(r, SIZE_MAX, 2); },
      [&] { GetText(r, 1, SIZE_MAX); },
      [&] { PutInt16(r, 3, 1); },
      [&] { PutInt32(r, 2, 1); },
      [&] { PutText(r, 3, 2, "AB"); },
      [&] { PutChar(r, 4, "A"); },
  };
  for (std::size_t i = 0; i < std::size(outside); ++i)
    EXPECT_EQ(ErrorCodeOf(outside[i]), kInputPastEnd) << "case " << i;
  EXPECT_EQ(r, Bytes(4, 7));
}

class BinaryRecordFile : public FrameworkTest {};

TEST_F(BinaryRecordFile, ReadsTheNumberedRecordOfAFile) {
  dir.Write("DATA.BIN", "aaaabbbbccccdd");
  std::array<std::uint8_t, 4> record{};
  ASSERT_TRUE(ReadRecord("DATA.BIN", 2, record, 0));
  EXPECT_EQ(GetText(record, 0, 4), "bbbb");
  LoadRecord("data.bin", 3, record, 0);  // the resolver matches the name in any case
  EXPECT_EQ(GetText(record, 0, 4), "cccc");
  EXPECT_FALSE(ReadRecord("DATA.BIN", 4, record, 0));  // a partial record
  EXPECT_FALSE(ReadRecord("DATA.BIN", 9, record, 0));
  EXPECT_EQ(GetText(record, 0, 4), "cccc");
}

// The bytes this process has read from files so far, as the kernel counts them.
std::int64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A user file holds a record for every user: only the record asked for is read, so a file of
// any size takes little memory. (The file is sparse: its 64 MB take no room on the disk.)
TEST_F(BinaryRecordFile, ReadsOnlyTheRecordAskedFor) {
  const fs::path file = dir.path() / "USERS";
  dir.Write("USERS", "");
  fs::resize_file(file, 64 << 20);
  ASSERT_NE(BytesReadSoFar(), -1);
  std::array<std::uint8_t, 400> record{};
  record.fill(1);
  const std::int64_t before = BytesReadSoFar();
  ASSERT_TRUE(ReadRecord("USERS", (64 << 20) / 400, record, 0));
  EXPECT_LT(BytesReadSoFar() - before, 64 * 1024);
  EXPECT_EQ(record, (std::array<std::uint8_t, 400>{}));
}

TEST_F(BinaryRecordFile, RecordOutsideTheFileOrMissingFileEndsInTheErrorTrap) {
  dir.Write("DATA.BIN", "aaaabbbbccccdd");
  std::array<std::uint8_t, 4> record{};
  EXPECT_EQ(ErrorCodeOf([&] { LoadRecord("DATA.BIN", 4, record, 50); }), kInputPastEnd);
  EXPECT_EQ(ErrorCodeOf([&] { LoadRecord("DATA.BIN", 0, record, 50); }), kBadRecordNumber);
  EXPECT_EQ(ErrorCodeOf([&] { LoadRecord("DATA.BIN", -3, record, 50); }), kBadRecordNumber);
  EXPECT_EQ(ErrorCodeOf([&] { LoadRecord("NONE.BIN", 1, record, 50); }), kFileNotFound);
  try {
    LoadRecord("DATA.BIN", 4, record, 50);
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.location(), 50);
  }
}

TEST_F(BinaryRecordFile, StoringRecordOneKeepsEveryLaterByteUnderTheFilesOwnName) {
  dir.Write("pcboard.sys", "0123456789");
  const Bytes record = {'A', 'B', 'C', 'D'};
  StoreFirstRecord("PCBOARD.SYS", record);
  EXPECT_EQ(dir.Read("pcboard.sys"), "ABCD456789");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "PCBOARD.SYS"));
}

TEST_F(BinaryRecordFile, StoringRecordOneLengthensAShortFileOrCreatesAMissingOne) {
  dir.Write("SHORT.BIN", "xy");
  const Bytes record = {'A', 'B', 'C', 'D'};
  StoreFirstRecord("SHORT.BIN", record);
  EXPECT_EQ(dir.Read("SHORT.BIN"), "ABCD");
  StoreFirstRecord("NEW.BIN", record);
  EXPECT_EQ(dir.Read("NEW.BIN"), "ABCD");
}

struct AddCase {
  const char* what;
  bool exists;
  std::string before;
  std::string after;
};

TEST_F(BinaryRecordFile, AddsARecordAfterTheWholeRecordsOfTheFile) {
  const AddCase cases[] = {
      {"missing file", false, "", "ABCD"},
      {"empty file", true, "", "ABCD"},
      {"on a record boundary", true, "11112222", "11112222ABCD"},
      {"over a partial record", true, "111122", "1111ABCD"},
      {"partial first record", true, "1", "ABCD"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir.path() / "LOG");
    if (c.exists) dir.Write("LOG", c.before);
    AddRecord("LOG", "ABCD", 50);
    EXPECT_EQ(dir.Read("LOG"), c.after) << c.what;
  }
}

}  // namespace
}  // namespace lintel
