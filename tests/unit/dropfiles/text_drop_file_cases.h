// Test support for the text drop-file readers and writers: a fixture that puts a drop file into
// the scratch directory under the name BBS software gave it, tables of line cases run against a
// base file, the walk over the real-world samples, and the missing-file check.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes.h"
#include "lintel/session.h"

namespace lintel::testing {

// The lines of a CR LF file; a line end of another kind, or bytes after the last CR LF, fail.
std::vector<std::string> SplitCrLf(const std::string& contents);

// The lines of a file under tests/fixtures.
std::vector<std::string> FixtureLines(const std::string& relative);

// Real-world samples (paths below tests/fixtures/realworld) whose file name, in any letter
// case, starts with `prefix` and ends with `suffix`.
std::vector<std::string> RealworldFiles(const std::string& prefix, const std::string& suffix);

// One row of a table: lines put into the base file, what the reader must store, and, for formats
// with a writer, lines of the rewritten file.
struct LineCase {
  std::string name;
  std::map<std::size_t, std::string> lines;  // line number (from 1) -> text
  std::function<void()> expectRead;
  std::map<std::size_t, std::string> expectWritten = {};
  std::size_t writtenLineCount = 0;  // checked when not 0
  std::size_t keepLines = 0;         // the base file cut to this many lines, when not 0
  std::function<void()> beforeWrite = {};
  std::function<void()> beforeRead = {};  // runs on the fresh record
};

class TextDropFileTest : public FrameworkTest {
 protected:
  // Writes the file into the scratch directory and points DropFilePath at it, upper-cased as
  // start-up leaves it.
  void Put(const std::string& name, const std::string& contents);
  void Put(const std::string& name, const std::vector<std::string>& lines);
  // The rewritten file's lines.
  std::vector<std::string> WrittenLines(const std::string& name) const;
  // Each case on a fresh record: reads the base file with the case's lines, checks, and (with a
  // writer) writes it back with the minutes left equal to the minutes read.
  void RunLineCases(const std::string& name, const std::vector<std::string>& base,
                    const std::vector<LineCase>& cases, void (*reader)(),
                    void (*writer)() = nullptr);
  // A missing file ends the door with error 53 logged at `location`.
  void ExpectMissingFileReported(void (*reader)(), Int16 location);
  // Copies a real-world sample under its own name (and its own directory name, which carries
  // the node for some formats) and returns the name DropFilePath then points at.
  std::string PutRealworld(const std::string& relative);
  // Empties the scratch directory (it stays the current directory).
  void ClearScratch() const;
  // The scratch directory holds exactly these files (apart from directories).
  void ExpectOnlyFiles(const std::vector<std::string>& names) const;
};

}  // namespace lintel::testing
