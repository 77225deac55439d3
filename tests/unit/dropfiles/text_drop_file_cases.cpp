// Test support for the text drop-file readers and writers.
#include "dropfiles/text_drop_file_cases.h"

#include <algorithm>

#include "lintel/errors.h"
#include "lintel/files.h"

namespace lintel::testing {

std::vector<std::string> SplitCrLf(const std::string& contents) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last CR LF: \"" << contents.substr(start) << '"';
      break;
    }
    std::string line = contents.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> FixtureLines(const std::string& relative) {
  return SplitCrLf(ReadFixture(relative));
}

std::vector<std::string> RealworldFiles(const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> found;
  const std::filesystem::path root = FixturePath("realworld");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string name = LowerCase(entry.path().filename().string());
    if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix))
      found.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

void TextDropFileTest::Put(const std::string& name, const std::string& contents) {
  dir.Write(name, contents);
  Session.DropFilePath = UpperCase(name);
}

void TextDropFileTest::Put(const std::string& name, const std::vector<std::string>& lines) {
  Put(name, JoinCrLf(lines));
}

std::vector<std::string> TextDropFileTest::WrittenLines(const std::string& name) const {
  return SplitCrLf(dir.Read(name));
}

void TextDropFileTest::RunLineCases(const std::string& name, const std::vector<std::string>& base,
                                    const std::vector<LineCase>& cases, void (*reader)(),
                                    void (*writer)()) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSession();
    std::vector<std::string> lines = base;
    if (c.keepLines != 0) lines.resize(c.keepLines);
    for (const auto& [number, text] : c.lines) {
      if (lines.size() < number) lines.resize(number);
      lines[number - 1] = text;
    }
    Put(name, lines);
    if (c.beforeRead) c.beforeRead();
    reader();
    c.expectRead();
    if (writer == nullptr) continue;
    Session.MinutesLeft = Session.MinutesAllowed;
    if (c.beforeWrite) c.beforeWrite();
    writer();
    std::vector<std::string> written = WrittenLines(name);
    if (c.writtenLineCount != 0) {
      EXPECT_EQ(written.size(), c.writtenLineCount);
    }
    for (const auto& [number, text] : c.expectWritten) {
      ASSERT_LE(number, written.size()) << "line " << number << " was not written";
      EXPECT_EQ(written[number - 1], text) << "line " << number;
    }
  }
}

void TextDropFileTest::ExpectMissingFileReported(void (*reader)(), Int16 location) {
  Session.DropFilePath = "NOWHERE.TXT";
  EXPECT_EQ(ExitCodeOf(reader), 0);
  // The time of the line depends on how long the notices wait; the rest is fixed.
  std::string logged = dir.Read("LINTEL.ERR");
  std::string expected = ErrorLogLine(kFileNotFound, location, DateText(), "");
  EXPECT_TRUE(logged.starts_with(expected) && logged.ends_with("\r\n")) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
}

std::string TextDropFileTest::PutRealworld(const std::string& relative) {
  std::string name = std::filesystem::path(relative).filename().string();
  Put(name, ReadFixture("realworld/" + relative));
  return name;
}

void TextDropFileTest::ClearScratch() const {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    std::filesystem::remove_all(entry.path());
}

void TextDropFileTest::ExpectOnlyFiles(const std::vector<std::string>& names) const {
  std::vector<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.is_regular_file()) present.push_back(entry.path().filename().string());
  std::sort(present.begin(), present.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(present, expected);
}

}  // namespace lintel::testing
