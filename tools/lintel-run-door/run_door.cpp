// lintel-run-door: runs any door as BBS software runs it, without anyone at the keyboard. The
// door starts in its directory with the caller on a socket and no sysop console; the caller
// types what the command line says, each text once another has appeared, as a test script does;
// at the end the caller's screen (80 x 25), the door's exit code and the drop file as the door
// left it are printed.
#include <getopt.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "caller_screen.h"
#include "door_process.h"
#include "link/utf8_codec.h"
#include "program_version.h"

namespace {

using lintel::testing::CallerLink;
using lintel::testing::CallerScreen;
using lintel::testing::DoorOutcome;
using lintel::testing::DoorProcess;
using lintel::testing::DoorStep;

constexpr const char* kUsage = R"(usage: lintel-run-door [OPTION]... DOOR [ARGUMENT]...
Runs DOOR with its ARGUMENTs as BBS software would, the caller on a socket, and prints the
caller's last screen, the exit code and the drop file the door left.

  -C DIR          the door's directory (default: the current one)
  -f FILE         the drop file (a path from the door's directory), printed after the run
  -t TEMPLATE     copied to the drop file before the run (a path from the door's directory;
                  needs -f)
  -w TEXT         wait until the caller's side has received TEXT ...
  -k KEYS         ... then the caller types KEYS (\r Enter, \e Escape, \xHH any byte, \\)
  -H              ... then the caller hangs up
  -l LINK         how the caller is linked: fd (socket as descriptor 3, the default), telnet
                  (the same with the telnet protocol), stdio, terminal (a pseudo-terminal on
                  standard input and output) or tcp (the door connects to the caller's port)
  -e NAME=VALUE   set in the door's environment
  -s SECONDS      stop the door after SECONDS (default 60)
  -h, --help      print this help and end
      --version   print the version and end

Each -w begins a step; -k and -H act in it, or at once before the first -w. The exit status is
the door's, 124 when it was stopped, 125 when it could not be run, 2 for a wrong command line.
)";

[[noreturn]] void UsageError(const std::string& what) {
  std::cerr << "lintel-run-door: " << what << "\n"
            << "Try 'lintel-run-door --help' for its options.\n";
  std::exit(2);
}

// The escapes a caller's keys are written with on a command line.
std::string Unescape(const std::string& text) {
  static const std::map<char, char> kNamed = {
      {'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'e', '\x1b'}, {'\\', '\\'}};
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    char c = text[++i];
    auto hex = [&](std::size_t at) {
      return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
    };
    if (auto named = kNamed.find(c); named != kNamed.end()) {
      bytes += named->second;
    } else if (c == 'x' && hex(i + 1) && hex(i + 2)) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      UsageError("unknown escape \\" + std::string(1, c) + " in " + text);
    }
  }
  return bytes;
}

CallerLink LinkNamed(const std::string& name) {
  if (name == "fd") return CallerLink::kDescriptor3;
  if (name == "telnet") return CallerLink::kTelnet3;
  if (name == "stdio") return CallerLink::kStdio;
  if (name == "terminal") return CallerLink::kTerminal;
  if (name == "tcp") return CallerLink::kTcp;
  UsageError("unknown link " + name);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines as a terminal shows them: CR LF and a lone CR end a line.
std::string WithLineFeeds(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r')
      shown += text[i];
    else if (i + 1 == text.size() || text[i + 1] != '\n')
      shown += '\n';
  }
  return shown;
}

struct Command {
  DoorProcess run;
  std::filesystem::path dropFile;
  std::filesystem::path dropTemplate;
};

Command Parse(int argc, char** argv) {
  Command command;
  command.run.directory = std::filesystem::current_path();
  // The keys of the step being written: before the first -w, the keys typed at once.
  auto step = [&]() -> DoorStep* {
    return command.run.steps.empty() ? nullptr : &command.run.steps.back();
  };
  static const option kLongOptions[] = {
      {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
  opterr = 0;  // the messages are ours
  int option;
  while ((option = getopt_long(argc, argv, "+:C:f:t:w:k:Hl:e:s:h", kLongOptions, nullptr)) != -1) {
    std::string value = optarg ? optarg : "";
    switch (option) {
      case 'C':
        command.run.directory = std::filesystem::absolute(value);
        break;
      case 'f':
        command.dropFile = value;
        break;
      case 't':
        command.dropTemplate = value;
        break;
      case 'w':
        command.run.steps.push_back({.waitFor = Unescape(value)});
        break;
      case 'k':
        if (DoorStep* s = step())
          s->callerTypes += Unescape(value);
        else
          command.run.callerTypes += Unescape(value);
        break;
      case 'H':
        if (step() == nullptr) command.run.steps.push_back({});
        step()->hangUp = true;
        break;
      case 'l':
        command.run.link = LinkNamed(value);
        break;
      case 'e': {
        std::size_t eq = value.find('=');
        if (eq == std::string::npos || eq == 0) UsageError("-e needs NAME=VALUE, not " + value);
        command.run.env[value.substr(0, eq)] = value.substr(eq + 1);
        break;
      }
      case 's':
        try {
          command.run.timeout = std::chrono::seconds(std::stoi(value));
        } catch (const std::exception&) {
          UsageError("-s needs a number of seconds, not " + value);
        }
        break;
      case 'h':
        std::cout << kUsage;
        std::exit(0);
      case 'V':
        std::cout << lintel::VersionLine("lintel-run-door");
        std::exit(0);
      case ':':
        UsageError(std::string("option -") + static_cast<char>(optopt) + " needs a value");
      default:
        UsageError("unknown option " + (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                                    : std::string(argv[optind - 1])));
    }
  }
  if (optind == argc) UsageError("no door to run");
  command.run.program = argv[optind];
  command.run.args.assign(argv + optind + 1, argv + argc);
  if (!command.dropTemplate.empty() && command.dropFile.empty())
    UsageError("-t needs -f, the drop file to write");
  return command;
}

// Whether the door speaks UTF-8 to its caller: LINTEL_CHARSET=utf8 given with -e, or inherited.
bool CallerGetsUtf8(const Command& command) {
  const auto given = command.run.env.find("LINTEL_CHARSET");
  if (given != command.run.env.end()) return given->second == "utf8";
  const char* inherited = std::getenv("LINTEL_CHARSET");
  return inherited != nullptr && std::string_view(inherited) == "utf8";
}

// The caller's screen in UTF-8 for the terminal the report is read on: code page 437 as the
// characters a PC shows for it.
std::string CallerScreenText(const Command& command, const DoorOutcome& outcome) {
  const bool utf8 = CallerGetsUtf8(command);
  CallerScreen screen(25, 80, utf8);
  screen.Feed(outcome.callerReceived);
  return utf8 ? screen.Text() : lintel::Utf8Encode(screen.Text());
}

void Report(const Command& command, const DoorOutcome& outcome) {
  std::cout << "--- the caller's screen\n" << CallerScreenText(command, outcome) << "\n";
  if (outcome.timedOut)
    std::cout << "--- stopped after " << command.run.timeout.count() << " s\n";
  else if (outcome.signal != 0)
    std::cout << "--- ended by signal " << outcome.signal << "\n";
  else
    std::cout << "--- exit code " << outcome.exitCode << "\n";
  if (command.run.steps.size() > outcome.stepsDone)
    std::cout << "--- waited in vain for \"" << command.run.steps[outcome.stepsDone].waitFor
              << "\"\n";
  if (!command.dropFile.empty()) {
    std::filesystem::path drop = command.run.directory / command.dropFile;
    std::cout << "--- " << command.dropFile.string() << "\n" << WithLineFeeds(ReadFile(drop));
  }
  if (!outcome.diagnostics.empty())
    std::cout << "--- the door's diagnostics\n" << outcome.diagnostics;
}

}  // namespace

int main(int argc, char** argv) {
  Command command = Parse(argc, argv);
  try {
    if (!command.dropTemplate.empty())
      std::filesystem::copy_file(command.run.directory / command.dropTemplate,
                                 command.run.directory / command.dropFile,
                                 std::filesystem::copy_options::overwrite_existing);
    DoorOutcome outcome = lintel::testing::RunDoorProcess(command.run);
    Report(command, outcome);
    if (outcome.timedOut || outcome.signal != 0) return 124;
    return outcome.exitCode;
  } catch (const std::exception& failure) {
    std::cerr << "lintel-run-door: " << failure.what() << "\n";
    return 125;
  }
}
