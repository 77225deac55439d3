// The readers and writers of the ten drop-file formats and the steps the text formats share.
// Readers and writers take no arguments: they work on Session.DropFilePath and the record.
#pragma once

#include <vector>

#include "lintel/session.h"

namespace lintel {

// Location codes the existence check passes with error 53, one per format.
enum DropFileLocation : Int16 {
  kCallInfoLocation = 20,
  kDoorSysLocation = 30,
  kDorInfoLocation = 40,
  kGtUserLocation = 45,
  kPcboardSysLocation = 50,
  kTriBbsLocation = 73,
  kUserInfoLocation = 75,
  kSfDoorsLocation = 120,
  kChainTxtLocation = 130,
};

// Returns when the file exists; otherwise shows "Error reading System File!!" on the local
// screen, waits 3 seconds (a local key ends the wait) and reports error 53 at `location`.
void CheckDropFileExists(const Text& path, Int16 location);

// The first `count` lines of the drop file at DropFilePath, trimmed unless `trim` is false;
// missing lines are empty.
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
void ReadUserInfo();
void WriteUserInfoDat();
void ReadGtUser();
void ReadTriBbs();
void WriteTriBbs();

}  // namespace lintel
