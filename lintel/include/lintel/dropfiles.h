// The readers and writers of the eleven drop-file formats and the steps the text formats share.
// Readers and writers take no arguments: they work on Session.DropFilePath and the record.
#pragma once

#include <vector>

#include "lintel/session.h"

namespace lintel {

// Location codes of the formats: the existence check passes them with error 53, and every
// failure while a format is read is reported at its code.
enum DropFileLocation : Int16 {
  kCallInfoLocation = 20,
  kDoorSysLocation = 30,
  kDoor32SysLocation = 32,
  kDorInfoLocation = 40,
  kGtUserLocation = 45,
  kPcboardSysLocation = 50,
  kUsersSysLocation = 55,  // the USERS.SYS record itself; the PCBoard files beside it use 50
  kTriBbsLocation = 73,
  kUserInfoLocation = 75,
  kSfDoorsLocation = 120,
  kChainTxtLocation = 130,
  kRloginLocation = 140,  // a door server's RLogin connection, which stands for a drop file
};

// Returns when the file exists; otherwise shows "Error reading System File!!" on the local
// screen, waits 3 seconds (a local key ends the wait) and reports error 53 at `location`.
void CheckDropFileExists(const Text& path, Int16 location);

// The text without a Ctrl-Z at its end (blanks around it or not), which is no text: written back
// as a file's last line, it would read as DOS's end-of-file mark and the line would change. Every
// line of a text drop file is read so, and so is every field taken from part of a line.
Text WithoutTrailingCtrlZ(Text text);

// The lines of the drop file at DropFilePath, at most `count` of them, trimmed unless `trim` is
// false, each without a trailing Ctrl-Z: fewer when the file ends earlier.
std::vector<Text> ReadDropFileLines(std::size_t count, bool trim = true);

// Replaces the drop file at DropFilePath with the lines, each ending with CR LF.
void WriteDropFileLines(const std::vector<Text>& lines);

// "Y" for a switch that is on (-1), else "N"; and back.
Text YesNo(Int16 switchValue);
Int16 SwitchFromYesNo(const Text& line);

void ReadDoorSys();
void WriteDoorSys();
void ReadPcboardSys();
void WritePcboardSys();
void ReadUsersSys();
void WriteUsersSys();
void ReadDorInfo();
void WriteDorInfo();
void ReadCallInfo();
void WriteCallInfo();
void ReadSfDoors();
void WriteSfDoors();
void ReadChainTxt();
void ReadDoor32Sys();
void ReadUserInfo();
void WriteUserInfoDat();
void ReadGtUser();
void ReadTriBbs();
void WriteTriBbs();

}  // namespace lintel
