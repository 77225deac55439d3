// Placeholder: replaced by the file layer.
#include "lintel/files.h"
#include "lintel/errors.h"
namespace lintel {
std::string ResolvePath(std::string_view p) { return std::string(p); }
bool FileExists(std::string_view) { return false; }
LineReader::LineReader(std::string_view) { RaiseError(kFileNotFound); }
LineReader::~LineReader() = default;
bool LineReader::Next(Text&) { return false; }
bool LineReader::Fill() { return false; }
Text Trim(std::string_view t) { return Text(t); }
Text UpperCase(std::string_view t) { return Text(t); }
Text LowerCase(std::string_view t) { return Text(t); }
std::vector<Text> ReadTextLines(std::string_view, std::size_t, bool) { RaiseError(kFileNotFound); }
std::string ReadWholeFile(std::string_view) { RaiseError(kFileNotFound); }
void ReplaceFile(std::string_view, std::string_view) { RaiseError(kDeviceIoError); }
std::string JoinCrLf(const std::vector<Text>&) { return {}; }
void AppendToFile(std::string_view, std::string_view) { RaiseError(kDeviceIoError); }
void AppendLine(std::string_view, std::string_view) { RaiseError(kDeviceIoError); }
void DeleteFileIfExists(std::string_view) {}
}  // namespace lintel
