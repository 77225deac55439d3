// The drop-file format table: recognition order and names, and each format's reader and writer.
// USERINFO.DAT comes with the DOOR.SYS beside it, read before it and written after it.
#include "core/drop_file_formats.h"

#include <algorithm>
#include <array>

#include "lintel/dropfiles.h"

namespace lintel {

namespace {

constexpr std::size_t kUserInfoNameLength = 12;  // "USERINFO.DAT"
constexpr std::size_t kDorInfoWindow = 12;

// Runs a reader or writer with DropFilePath naming the DOOR.SYS beside the USERINFO.DAT.
void WithDoorSysBeside(void (*procedure)()) {
  Session.SavedDropFilePath = Session.DropFilePath;
  Session.DropFilePath.resize(Session.DropFilePath.size() - kUserInfoNameLength);
  Session.DropFilePath.append("DOOR.SYS");
  procedure();
  Session.DropFilePath = Session.SavedDropFilePath;
}

void ReadUserInfoPair() {
  WithDoorSysBeside(ReadDoorSys);
  ReadUserInfo();
}

void WriteUserInfoPair() {
  if (Session.LoggingOff == 1) Session.UserInfoLine16 = Text("Y");
  if (Session.WriteUserInfo == 1) WriteUserInfoDat();
  WithDoorSysBeside(WriteDoorSys);
}

// In recognition order: the first whose name matches wins.
constexpr std::array<DropFileFormat, 10> kFormats{{
    {kPcboardSys, "PCBOARD.SYS", false, ReadPcboardSys, WritePcboardSys},
    {kUsersSys, "USERS.SYS", false, ReadUsersSys, WriteUsersSys},
    {kDoorSys, "DOOR.SYS", false, ReadDoorSys, WriteDoorSys},
    {kCallInfoBbs, "CALLINFO.BBS", false, ReadCallInfo, WriteCallInfo},
    {kChainTxt, "CHAIN.TXT", false, ReadChainTxt, nullptr},
    {kDorInfoDef, "DORINFO", true, ReadDorInfo, WriteDorInfo},
    {kSfDoorsDat, "SFDOORS.DAT", false, ReadSfDoors, WriteSfDoors},
    {kUserInfoDat, "USERINFO.DAT", false, ReadUserInfoPair, WriteUserInfoPair},
    {kGtUserBbs, "GTUSER.BBS", false, ReadGtUser, nullptr},
    {kTriBbsSys, "TRIBBS.SYS", false, ReadTriBbs, WriteTriBbs},
}};

bool NameMatches(const DropFileFormat& format, std::string_view path) {
  if (!format.nameInLast12) return path.ends_with(format.name);
  std::string_view tail = path.substr(path.size() - std::min(path.size(), kDorInfoWindow));
  return tail.find(format.name) != std::string_view::npos;
}

}  // namespace

const DropFileFormat* FormatForPath(std::string_view path) {
  auto found = std::find_if(kFormats.begin(), kFormats.end(), [path](const DropFileFormat& format) {
    return NameMatches(format, path);
  });
  return found == kFormats.end() ? nullptr : &*found;
}

const DropFileFormat* FormatOfType(Int16 type) {
  auto found = std::find_if(kFormats.begin(), kFormats.end(),
                            [type](const DropFileFormat& format) { return format.type == type; });
  return found == kFormats.end() ? nullptr : &*found;
}

}  // namespace lintel
