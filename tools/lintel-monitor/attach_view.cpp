// The attached view: the door's screen frames applied to an image of its screen and drawn
// through the terminal renderer, the door's bells beeped, its request to run the sysop's shell
// done on this terminal after the sysop's F5 here (never on the door's word alone), and the
// keyboard's keys sent on. The first row names the node and the detach key for the first
// seconds.
#include "attach_view.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "monitor_client.h"
#include "screen/terminal_renderer.h"

namespace lintel::monitor {

namespace {

constexpr std::uint16_t kDetachKey = 0x1D;   // Ctrl-], as in telnet
constexpr std::uint16_t kShellKey = 0x3F00;  // F5
constexpr std::int64_t kBannerMs = 3000;
constexpr std::uint8_t kBannerAttr = 0x1F;  // bright white on blue

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

enum class Ending { kDetached, kDoorEnded, kBroken };

class AttachedView {
 public:
  AttachedView(MonitorConnection& connection, TerminalConsole& terminal, std::string banner)
      : connection_(connection), terminal_(terminal), banner_(std::move(banner)) {}

  Ending Run() {
    bannerUntil_ = SteadyMs() + kBannerMs;
    Draw();
    for (;;) {
      pollfd fds[2] = {{connection_.fd(), POLLIN, 0}, {terminal_.keyboard->PollFd(), POLLIN, 0}};
      std::int64_t left = bannerUntil_ - SteadyMs();
      int ready = poll(fds, 2, left > 0 ? static_cast<int>(left) : -1);
      if (ready > 0 && fds[0].revents != 0) {
        if (!connection_.ReadAvailable()) return Ending::kDoorEnded;
        while (std::optional<Frame> frame = connection_.Buffered())
          if (std::optional<Ending> ending = Handle(*frame)) return *ending;
        if (connection_.Malformed()) return Ending::kBroken;
      }
      while (std::optional<std::uint16_t> key = terminal_.keyboard->ReadKey()) {
        if (*key == kDetachKey) return Ending::kDetached;
        if (!connection_.Send(EncodeKey(*key))) return Ending::kDoorEnded;
        if (*key == kShellKey) shellAsked_ = true;
      }
      Draw();
    }
  }

 private:
  // Takes one frame; why the view ends, when the frame ends it.
  std::optional<Ending> Handle(const Frame& frame) {
    switch (frame.type) {
      case FrameType::kScreen:
        return Valid(ApplyScreen(frame.payload, image_));
      case FrameType::kChanges:
        return Valid(ApplyChanges(frame.payload, image_));
      case FrameType::kBell:
        terminal_.renderer->Beep();
        return std::nullopt;
      case FrameType::kShell:
        // Only the sysop's own F5 starts a shell here; the door is answered either way, so that
        // it does not wait. A door that ended while the shell ran cannot be answered.
        if (shellAsked_) RunShell();
        shellAsked_ = false;
        if (!connection_.Send(EncodeFrame(FrameType::kShellDone))) return Ending::kDoorEnded;
        return std::nullopt;
      default:
        return Ending::kBroken;
    }
  }

  static std::optional<Ending> Valid(bool applied) {
    return applied ? std::nullopt : std::optional<Ending>(Ending::kBroken);
  }

  // The shell the door asked for runs here, as it would on the door's own terminal.
  void RunShell() {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
    Draw();
    terminal_.renderer->RunOnTerminal(shell);
  }

  void Draw() {
    image_.DrawOn(screen_);
    if (SteadyMs() < bannerUntil_) {
      std::string text = banner_.substr(0, LocalScreen::kCols);
      text.resize(LocalScreen::kCols, ' ');
      for (int col = 1; col <= LocalScreen::kCols; ++col)
        screen_.PutCell(1, col, static_cast<std::uint8_t>(text[col - 1]), kBannerAttr);
    }
    terminal_.renderer->Draw(screen_);
  }

  MonitorConnection& connection_;
  TerminalConsole& terminal_;
  std::string banner_;
  std::int64_t bannerUntil_ = 0;
  bool shellAsked_ = false;  // F5 was sent, and no shell has run for it yet
  ScreenImage image_;
  LocalScreen screen_;
};

}  // namespace

int AttachToNode(int node, std::ostream& out, std::ostream& err) {
  MonitorConnection connection(node);
  std::string error = connection.error();
  std::optional<NodeStatus> status;
  if (connection.Connected()) status = ReadStatus(connection, node, error);
  if (!status) {
    err << "lintel-monitor: " << error << "\n";
    return 1;
  }
  std::optional<TerminalConsole> terminal = OpenTerminalConsole("");
  if (!terminal) {
    err << "lintel-monitor: attaching needs a terminal on standard input and output.\n";
    return 1;
  }
  if (!connection.Send(EncodeAttach())) {
    terminal.reset();
    err << "lintel-monitor: the door on node " << node << " went away.\n";
    return 1;
  }
  std::string banner = " Node " + std::to_string(node) + ": " + status->door + ", " +
                       status->caller + ".   Ctrl-] detaches.";
  Ending ending = AttachedView(connection, *terminal, banner).Run();
  terminal.reset();
  switch (ending) {
    case Ending::kDetached:
      out << "Detached from node " << node << "; the door runs on.\n";
      return 0;
    case Ending::kDoorEnded:
      out << "The door on node " << node << " has ended.\n";
      return 0;
    case Ending::kBroken:
      break;
  }
  err << "lintel-monitor: the door on node " << node << " sent a malformed frame.\n";
  return 1;
}

}  // namespace lintel::monitor
