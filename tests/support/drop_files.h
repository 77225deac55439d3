// Drop files for a door's tests, one builder for every format the framework writes back: the
// caller's values set by name, the file written as BBS software writes it, in the scratch
// directory of a test, for example
//   DoorSys{}.Name("Lamer Larry").MinutesLeft(30).Write(dir.path());
// A builder sets what every format carries (name, minutes left, security level, node, colour,
// a local or remote session); each format puts it on its own lines, and its other lines hold
// what BBS software writes for a plain call. The framework's reader takes each file back into
// exactly these values: Session.UserName, MinutesLeft after StartUp, SecurityLevel, NodeNumber,
// ColourOn or AnsiOn (TRIBBS.SYS knows only ANSI), City and LocalMode.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "lintel/session.h"

namespace lintel::testing {

// The caller a builder writes; the defaults are a remote caller on COM1 at 38400 bps, with an
// hour left and a colour terminal.
struct DropFileCaller {
  Text name = "Joe Caller";
  Int16 minutesLeft = 60;
  Int32 securityLevel = 10;
  Int16 node = 1;
  bool colour = true;
  bool local = false;  // the sysop at the BBS's own keyboard: no link to open
  Text city = "Springfield";
};

template <typename Self>
class DropFileBuilder {
 public:
  // The caller's full name, first name first ("Lamer Larry").
  Self& Name(Text name) { return Set(&DropFileCaller::name, std::move(name)); }
  Self& MinutesLeft(Int16 minutes) { return Set(&DropFileCaller::minutesLeft, minutes); }
  Self& SecurityLevel(Int32 level) { return Set(&DropFileCaller::securityLevel, level); }
  // 1 to 9 for DORINFOx.DEF, whose file name is all that holds the node.
  Self& Node(Int16 node) { return Set(&DropFileCaller::node, node); }
  // Whether the caller's terminal takes colour: the format's graphics line.
  Self& Colour(bool on) { return Set(&DropFileCaller::colour, on); }
  Self& Local() { return Set(&DropFileCaller::local, true); }
  Self& City(Text city) { return Set(&DropFileCaller::city, std::move(city)); }

  const DropFileCaller& caller() const { return caller_; }

 private:
  template <typename T, typename V>
  Self& Set(T DropFileCaller::*field, V value) {
    caller_.*field = std::move(value);
    return static_cast<Self&>(*this);
  }
  DropFileCaller caller_;
};

// Each Write puts the drop file (and the files its format reads beside it) into `dir` and
// returns the path of the file a door's configuration names; it replaces files of the same
// names. The session record of the test is left as it was.

// DOOR.SYS, all 52 lines.
class DoorSys : public DropFileBuilder<DoorSys> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// DORINFOx.DEF, named for its node: DORINFO1.DEF for node 1.
class DorInfoDef : public DropFileBuilder<DorInfoDef> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// CALLINFO.BBS, all 36 lines.
class CallInfoBbs : public DropFileBuilder<CallInfoBbs> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// SFDOORS.DAT.
class SfDoorsDat : public DropFileBuilder<SfDoorsDat> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// TRIBBS.SYS.
class TriBbsSys : public DropFileBuilder<TriBbsSys> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// USERINFO.DAT with the DOOR.SYS beside it that comes with it, both of the one caller.
class UserInfoDat : public DropFileBuilder<UserInfoDat> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// PCBOARD.SYS with the PCBoard files it is read with: PCBOARD.DAT beside it (lines 29 and 30
// naming the user file USERS and the caller log CALLER) and the user file, whose record 1 is the
// caller's.
class PcboardSys : public DropFileBuilder<PcboardSys> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// USERS.SYS with the PCBoard files it is read with: those of PcboardSys, beside it.
class UsersSys : public DropFileBuilder<UsersSys> {
 public:
  std::filesystem::path Write(const std::filesystem::path& dir) const;
};

// The door configuration file a BBS starts a door with: the drop file's path, the BBS's name and
// the sysop's first and last names ("Test BBS", "Sam Sysop"). Returns its path.
std::filesystem::path WriteDoorConfig(const std::filesystem::path& dir,
                                      const std::filesystem::path& dropFile,
                                      const std::string& name = "door.cfg");

}  // namespace lintel::testing
