// The door server's settings file: one setting a line, a word and its value; "#" begins a comment
// line. The server's settings come first, then one block for each calling system, begun by its
// "system" line.
#include "door/door_server_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "files/file_access.h"
#include "link/rlogin_handshake.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/numbers.h"

namespace lintel {

namespace {

// For example:
//
//   total 20
//   machine 2
//   log /var/log/lintel/doorserver.log
//   system DOVE
//   secret correct horse battery staple
//   from 192.0.2.7 198.51.100.0/24
//   minutes 60
//   level 20
//   limit 4

// A settings file is a few lines a system; anything much larger is not one.
constexpr off_t kLargestSettingsFile = 1 << 20;

class SettingsParser {
 public:
  explicit SettingsParser(const std::string& path) : path_(path) {}
  DoorServerSettings Parse(std::string_view text);

 private:
  void Take(std::string_view word, std::string_view value);
  void TakeServerSetting(std::string_view word, std::string_view value);
  void TakeSystemSetting(CallingSystem& system, std::string_view word, std::string_view value);
  void StartSystem(std::string_view tag);
  void CheckSystem() const;
  std::int64_t Number(std::string_view value, std::int64_t least, std::int64_t most) const;
  [[noreturn]] void Fail(const std::string& why) const;

  const std::string& path_;
  int lineNumber_ = 0;
  bool atEnd_ = false;
  DoorServerSettings settings_;
};

DoorServerSettings SettingsParser::Parse(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++lineNumber_;
    Text trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::size_t blank = trimmed.find_first_of(" \t");
    std::string_view word = std::string_view(trimmed).substr(0, blank);
    Text value = blank == Text::npos ? Text() : Trim(std::string_view(trimmed).substr(blank + 1));
    Take(LowerCase(word), value);
  }
  atEnd_ = true;
  CheckSystem();
  if (settings_.systems.empty()) Fail("no system may connect: the file has no \"system\" line");
  return std::move(settings_);
}

void SettingsParser::Take(std::string_view word, std::string_view value) {
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }))
    Fail("a control character in the value");
  if (word == "system") return StartSystem(value);
  if (settings_.systems.empty()) return TakeServerSetting(word, value);
  TakeSystemSetting(settings_.systems.back(), word, value);
}

void SettingsParser::TakeServerSetting(std::string_view word, std::string_view value) {
  if (word == "total")
    settings_.total = static_cast<int>(Number(value, 1, kMostDoorsPerMachine));
  else if (word == "machine")
    settings_.machine = static_cast<int>(Number(value, 0, kLargestMachine));
  else if (word == "log")
    settings_.log = value;
  else
    Fail("unknown setting \"" + std::string(word) + "\" before the first system");
}

void SettingsParser::TakeSystemSetting(CallingSystem& system, std::string_view word,
                                       std::string_view value) {
  if (word == "secret") {
    if (value.empty() || value.size() > kMaxRloginClientUser)
      Fail("the secret must be 1 to " + std::to_string(kMaxRloginClientUser) + " characters");
    system.secret = value;
  } else if (word == "from") {
    std::string_view rest = value;
    while (!rest.empty()) {
      std::size_t blank = rest.find_first_of(" \t,");
      std::string_view item = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      if (item.empty()) continue;
      std::optional<AddressRange> range = ParseAddressRange(item);
      if (!range) Fail("\"" + std::string(item) + "\" is not an address or address/prefix");
      system.from.push_back(*range);
    }
  } else if (word == "minutes") {
    system.minutes = static_cast<Int16>(Number(value, 1, INT16_MAX));
  } else if (word == "level") {
    system.level = static_cast<Int32>(Number(value, 0, INT32_MAX));
  } else if (word == "limit") {
    system.limit = static_cast<int>(Number(value, 1, kMostDoorsPerMachine));
  } else {
    Fail("unknown setting \"" + std::string(word) + "\" for system " + system.tag);
  }
}

// A tag is what the calling system puts between the brackets in front of its callers' names.
void SettingsParser::StartSystem(std::string_view tag) {
  CheckSystem();
  if (tag.empty() || tag.size() > kLongestTag || std::any_of(tag.begin(), tag.end(), [](char c) {
        return c == '[' || c == ']' || c == ' ' || c == '\t' || static_cast<unsigned char>(c) > 126;
      }))
    Fail("a system's tag must be 1 to " + std::to_string(kLongestTag) +
         " printable characters without blanks or brackets");
  if (settings_.Find(tag)) Fail("system " + std::string(tag) + " is named twice");
  CallingSystem system;
  system.tag = tag;
  settings_.systems.push_back(std::move(system));
}

void SettingsParser::CheckSystem() const {
  if (!settings_.systems.empty() && settings_.systems.back().secret.empty())
    Fail("system " + settings_.systems.back().tag + " has no secret");
}

std::int64_t SettingsParser::Number(std::string_view value, std::int64_t least,
                                    std::int64_t most) const {
  std::optional<std::int64_t> number = WholeNumber(value);
  if (!number || *number < least || *number > most)
    Fail("\"" + std::string(value) + "\" is not a number from " + std::to_string(least) + " to " +
         std::to_string(most));
  return *number;
}

void SettingsParser::Fail(const std::string& why) const {
  RaiseError(kIllegalFunctionCall, 0,
             "Door server settings " + path_ +
                 (atEnd_ ? " at its end" : " line " + std::to_string(lineNumber_)) + ": " + why);
}

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  const std::string address(text);
  IpAddress parsed;
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    parsed.bytes[10] = parsed.bytes[11] = 0xFF;
    std::memcpy(parsed.bytes.data() + 12, &v4, sizeof(v4));
    return parsed;
  }
  if (inet_pton(AF_INET6, address.c_str(), parsed.bytes.data()) == 1) return parsed;
  return std::nullopt;
}

std::optional<AddressRange> ParseAddressRange(std::string_view text) {
  std::size_t slash = text.find('/');
  std::optional<IpAddress> address = ParseIpAddress(text.substr(0, slash));
  if (!address) return std::nullopt;
  AddressRange range{*address, 128};
  if (slash == std::string_view::npos) return range;
  const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
  std::optional<std::int64_t> bits = WholeNumber(text.substr(slash + 1));
  if (!bits || *bits > (v4 ? 32 : 128)) return std::nullopt;
  range.prefixBits = static_cast<int>(*bits) + (v4 ? 96 : 0);
  return range;
}

bool AddressRange::Contains(const IpAddress& other) const {
  for (int bit = 0; bit < prefixBits; ++bit) {
    const int mask = 0x80 >> (bit % 8);
    if ((address.bytes[static_cast<std::size_t>(bit / 8)] & mask) !=
        (other.bytes[static_cast<std::size_t>(bit / 8)] & mask))
      return false;
  }
  return true;
}

const CallingSystem* DoorServerSettings::Find(std::string_view tag) const {
  auto found = std::find_if(systems.begin(), systems.end(), [tag](const CallingSystem& system) {
    return UpperCase(system.tag) == UpperCase(tag);
  });
  return found == systems.end() ? nullptr : &*found;
}

DoorServerSettings ParseDoorServerSettings(std::string_view text, const std::string& path) {
  return SettingsParser(path).Parse(text);
}

DoorServerSettings LoadDoorServerSettings(std::string_view dosPath) {
  const std::string path = ResolvePath(dosPath);
  Descriptor fd(OpenRegularFile(path, O_RDONLY));
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) RaiseErrno(errno, "cannot read", path);
  if (info.st_uid != geteuid() && info.st_uid != 0)
    RaiseError(kPermissionDenied, 0,
               "Door server settings " + path + " belong to another user; they hold secrets");
  if ((info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0)
    RaiseError(kPermissionDenied, 0,
               "Door server settings " + path +
                   " may be read or written by others; they hold secrets (chmod 600)");
  if (info.st_size > kLargestSettingsFile)
    RaiseError(kIllegalFunctionCall, 0, "Door server settings " + path + " are too large");
  return ParseDoorServerSettings(ReadToEnd(fd.get(), path), path);
}

bool SecretsMatch(std::string_view sent, std::string_view expected) {
  // Every position up to the limit is compared, whatever the two lengths are; a difference in
  // length counts as one as well. volatile keeps the compiler from ending the loop early.
  volatile unsigned difference = sent.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < kMaxRloginClientUser; ++i) {
    const unsigned char a = i < sent.size() ? static_cast<unsigned char>(sent[i]) : 0;
    const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    difference = difference | static_cast<unsigned>(a ^ b);
  }
  return difference == 0 && !expected.empty();
}

}  // namespace lintel
