// The drop-file format table: recognition order and names, each format's location, reader and
// writer; a door server's RLogin connection, which only a DropFilePath of "RLOGIN" names.
// USERINFO.DAT comes with the DOOR.SYS beside it, read before it and written after it.
#include "door/drop_file_formats.h"

#include <algorithm>
#include <array>

#include "door/rlogin_session.h"
#include "lintel/dropfiles.h"
#include "lintel/errors.h"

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

// Runs a reader; a failure without a location of its own gets `location`.
void ReadAt(Int16 location, void (*reader)()) {
  try {
    reader();
  } catch (const RuntimeError& failure) {
    if (failure.location() != 0) throw;
    throw RuntimeError(failure.code(), location, failure.what());
  }
}

void ReadDoorSysBeside() {
  ReadAt(kDoorSysLocation, ReadDoorSys);
}

void ReadUserInfoPair() {
  WithDoorSysBeside(ReadDoorSysBeside);
  ReadUserInfo();
}

void WriteUserInfoPair() {
  if (Session.LoggingOff == 1) Session.UserInfoLine16 = Text("Y");
  if (Session.WriteUserInfo == 1) WriteUserInfoDat();
  WithDoorSysBeside(WriteDoorSys);
}

// In recognition order: the first whose name matches wins.
using enum DropFileFormat::Match;
constexpr std::array<DropFileFormat, 12> kFormats{{
    {kPcboardSys, "PCBOARD.SYS", kEnd, kPcboardSysLocation, ReadPcboardSys, WritePcboardSys},
    {kUsersSys, "USERS.SYS", kEnd, kUsersSysLocation, ReadUsersSys, WriteUsersSys},
    {kDoorSys, "DOOR.SYS", kEnd, kDoorSysLocation, ReadDoorSys, WriteDoorSys},
    {kCallInfoBbs, "CALLINFO.BBS", kEnd, kCallInfoLocation, ReadCallInfo, WriteCallInfo},
    {kChainTxt, "CHAIN.TXT", kEnd, kChainTxtLocation, ReadChainTxt, nullptr},
    {kDorInfoDef, "DORINFO", kInLast12, kDorInfoLocation, ReadDorInfo, WriteDorInfo},
    {kSfDoorsDat, "SFDOORS.DAT", kEnd, kSfDoorsLocation, ReadSfDoors, WriteSfDoors},
    {kUserInfoDat, "USERINFO.DAT", kEnd, kUserInfoLocation, ReadUserInfoPair, WriteUserInfoPair},
    {kGtUserBbs, "GTUSER.BBS", kEnd, kGtUserLocation, ReadGtUser, nullptr},
    {kTriBbsSys, "TRIBBS.SYS", kEnd, kTriBbsLocation, ReadTriBbs, WriteTriBbs},
    {kDoor32Sys, "DOOR32.SYS", kEnd, kDoor32SysLocation, ReadDoor32Sys, nullptr},
    {kRlogin, kRloginSource, kWhole, kRloginLocation, ReadRloginSession, nullptr},
}};

bool NameMatches(const DropFileFormat& format, std::string_view path) {
  if (format.match == kWhole) return path == format.name;
  if (format.match == kEnd) return path.ends_with(format.name);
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

void ReadDropFile(const DropFileFormat& format) {
  ReadAt(format.location, format.read);
}

}  // namespace lintel
