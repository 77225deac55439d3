// The sysop's terminal through ncursesw. A TerminalSession owns the curses screen on one
// terminal: it draws the cells that changed since the last draw, reads keys, lends the terminal
// to the sysop's shell and draws everything again after, and on its end restores the terminal
// and leaves the last screen on it. The renderer and the keyboard handed
// to console.cpp are thin sides of one session.
#define NCURSES_WIDECHAR 1

#include "screen/terminal_renderer.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "os/shell_process.h"
#include "os/terminal_rescue.h"
#include "screen/key_decoder.h"
#include "session/cp437.h"

namespace lintel {

namespace {

constexpr int kCells = LocalScreen::kRows * LocalScreen::kCols;
// How long curses waits after an ESC for the rest of a function key's sequence.
constexpr int kEscDelayMs = 25;
// A code read that is no key (a character the code page lacks).
constexpr int kNoKey = -2;

// PC colour order (black blue green cyan red magenta brown white) to curses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How PC colours reach the terminal: 16 colours directly, 8 colours with bold for the bright
// ones, or no colour at all (bold, reverse for a coloured background).
enum class ColourMode { kMono, kEight, kSixteen };

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminfo string capability of the current terminal, or empty.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Writes all of `bytes` to `fd`.
void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The signal actions a session changes, put back when it ends: curses' own handlers for window
// changes and suspend.
class SignalActions {
 public:
  void Save() {
    sigaction(SIGWINCH, nullptr, &previousWinch_);
    sigaction(SIGTSTP, nullptr, &previousTstp_);
  }
  void Restore() {
    sigaction(SIGWINCH, &previousWinch_, nullptr);
    sigaction(SIGTSTP, &previousTstp_, nullptr);
  }

 private:
  struct sigaction previousWinch_ {};
  struct sigaction previousTstp_ {};
};

class TerminalSession {
 public:
  static std::shared_ptr<TerminalSession> Open(const std::string& device,
                                               const std::string& termType);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void Draw(const LocalScreen& screen);
  void Beep();
  // Leaves curses, runs `program` on the terminal, comes back and draws everything again.
  int RunOnTerminal(const char* program);
  // The next code from getch() for the key decoder: curses_key::kNone when none waits, kNoKey
  // for input that is no key.
  int ReadCode();
  int InputFd() const { return inFd_; }

 private:
  TerminalSession() = default;
  bool Start(const std::string& termType);
  void SetUpColours();
  void PutCell(int index, const Cell& cell);
  void PlaceCursor();
  void Repaint();
  short PairOf(int fg, int bg) const;
  std::string SgrFor(std::uint8_t attr) const;
  void PrintLastScreen();

  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  bool ownsFiles_ = false;
  int outFd_ = -1;
  int inFd_ = -1;
  std::string savedLocale_;
  SignalActions signals_;
  // The terminal's modes from before curses, for a fatal signal that ends the door meanwhile.
  std::optional<TerminalRescue> rescue_;
  ColourMode mode_ = ColourMode::kMono;
  std::array<wchar_t, 256> glyphs_{};

  // What the terminal shows.
  std::array<Cell, kCells> shown_{};
  bool shownValid_ = false;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  int cursorVisibility_ = -1;  // as last given to curs_set; -1 before the first
};

// The terminal type to draw with: the one asked for, else TERM. A BBS started as a service often
// has no TERM while its sysop names a console device: a Linux virtual console (/dev/ttyN) is then
// "linux", any other device taken for an xterm-compatible emulator.
std::string TerminalType(const std::string& device, const std::string& asked) {
  if (!asked.empty()) return asked;
  const char* term = std::getenv("TERM");
  if (term != nullptr && *term != '\0') return term;
  if (device.empty()) return {};
  bool virtualConsole = device.starts_with("/dev/tty") && device.size() > 8 &&
                        std::isdigit(static_cast<unsigned char>(device[8]));
  return virtualConsole ? "linux" : "xterm";
}

std::shared_ptr<TerminalSession> TerminalSession::Open(const std::string& device,
                                                       const std::string& termType) {
  std::shared_ptr<TerminalSession> session(new TerminalSession);
  if (device.empty()) {
    session->out_ = stdout;
    session->in_ = stdin;
  } else {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    int inFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    session->out_ = fdopen(fd, "w");
    session->in_ = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
    if (!session->out_ || !session->in_) {
      if (session->out_)
        fclose(session->out_);
      else
        close(fd);
      if (session->in_)
        fclose(session->in_);
      else if (inFd >= 0)
        close(inFd);
      return nullptr;
    }
    session->ownsFiles_ = true;
  }
  session->outFd_ = fileno(session->out_);
  session->inFd_ = fileno(session->in_);
  if (!isatty(session->outFd_) || !isatty(session->inFd_) ||
      !session->Start(TerminalType(device, termType)))
    return nullptr;
  return session;
}

// Curses on the session's files: a UTF-8 character type when one exists (so that the glyphs
// can be drawn), raw keys without echo, keypad decoding with a short escape delay.
bool TerminalSession::Start(const std::string& termType) {
  const char* type = termType.c_str();
  if (*type == '\0') return false;
  // Asked first, because newterm() keeps memory it never frees when it fails.
  int found = 0;
  if (setupterm(type, outFd_, &found) != OK) return false;
  del_curterm(cur_term);
  savedLocale_ = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "") || !LocaleIsUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  for (int code = 0; code < 256; ++code)
    glyphs_[code] = static_cast<wchar_t>(Cp437GlyphInLocale(static_cast<std::uint8_t>(code)));

  // The rescue is in place before newterm(), so curses leaves SIGINT and SIGTERM to it (curses
  // would end the program by exit() from its own handlers) and the modes it holds are those
  // from before curses.
  termios modes{};
  tcgetattr(outFd_, &modes);
  rescue_.emplace(outFd_, modes);
  signals_.Save();
  screen_ = newterm(type, out_, in_);
  if (screen_ == nullptr) {
    rescue_.reset();
    signals_.Restore();
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
    return false;
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  SetUpColours();
  rescue_->SetRestoreBytes(Capability("rmcup") + Capability("sgr0") + Capability("cnorm"));
  return true;
}

// Pair numbers run bg x (number of foregrounds) + fg, with white and black swapped so that
// light grey on black, the PC's default, is pair 0.
short TerminalSession::PairOf(int fg, int bg) const {
  int foregrounds = mode_ == ColourMode::kSixteen ? 16 : 8;
  return static_cast<short>(bg * foregrounds + ((fg % foregrounds) ^ 7));
}

void TerminalSession::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 128)
    mode_ = ColourMode::kSixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    mode_ = ColourMode::kEight;
  else
    return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  int foregrounds = mode_ == ColourMode::kSixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      short pair = PairOf(fg, bg);
      short colour = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      if (pair != 0) init_pair(pair, colour, kCursesColour[bg]);
    }
  }
}

void TerminalSession::PutCell(int index, const Cell& cell) {
  int fg = cell.attr & 15;
  int bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (mode_ == ColourMode::kSixteen) {
    pair = PairOf(fg, bg);
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (mode_ == ColourMode::kEight)
      pair = PairOf(fg, bg);
    else if (bg != 0)
      attrs |= A_REVERSE;
  }
  wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t wide{};
  setcchar(&wide, text, attrs, pair, nullptr);
  // The bottom right cell answers ERR (the cursor cannot move past it) but is drawn.
  mvwadd_wch(stdscr, index / LocalScreen::kCols, index % LocalScreen::kCols, &wide);
}

void TerminalSession::PlaceCursor() {
  wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
}

void TerminalSession::Draw(const LocalScreen& screen) {
  set_term(screen_);
  for (int index = 0; index < kCells; ++index) {
    Cell cell = screen.At(index / LocalScreen::kCols + 1, index % LocalScreen::kCols + 1);
    if (shownValid_ && shown_[index] == cell) continue;
    shown_[index] = cell;
    PutCell(index, cell);
  }
  shownValid_ = true;
  cursorRow_ = screen.CursorRow();
  cursorCol_ = screen.CursorCol();
  int visibility = screen.CursorVisible() ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
  }
  PlaceCursor();
  wrefresh(stdscr);
}

// Everything again, after the terminal changed size (curses may have dropped cells) or another
// program had it.
void TerminalSession::Repaint() {
  if (shownValid_) {
    for (int index = 0; index < kCells; ++index) PutCell(index, shown_[index]);
  }
  PlaceCursor();
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void TerminalSession::Beep() {
  set_term(screen_);
  beep();
}

// endwin() gives the terminal back the modes it had before curses and leaves the alternate
// screen; the first refresh afterwards takes the door's modes and screen back.
int TerminalSession::RunOnTerminal(const char* program) {
  set_term(screen_);
  endwin();
  int err = RunInteractiveProgram(program, inFd_, outFd_);
  Repaint();
  return err;
}

int TerminalSession::ReadCode() {
  set_term(screen_);
  wint_t ch = 0;
  int kind = wget_wch(stdscr, &ch);
  if (kind == ERR) return curses_key::kNone;
  if (kind == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) Repaint();
    return static_cast<int>(ch);
  }
  std::optional<std::uint8_t> code = Cp437FromUnicode(static_cast<char32_t>(ch));
  return code ? *code : kNoKey;
}

// Colour and attributes of one PC attribute for text written outside curses, drawn as Draw
// draws them.
std::string TerminalSession::SgrFor(std::uint8_t attr) const {
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  std::string sgr = Capability("sgr0");
  if ((fg & 8) && mode_ != ColourMode::kSixteen) sgr += Capability("bold");
  if (attr & 0x80) sgr += Capability("blink");
  if (mode_ == ColourMode::kMono) {
    if (bg != 0) sgr += Capability("rev");
    return sgr;
  }
  std::string setaf = Capability("setaf");
  std::string setab = Capability("setab");
  int foreground = kCursesColour[fg & 7] + (mode_ == ColourMode::kSixteen ? (fg & 8) : 0);
  if (!setaf.empty()) sgr += tiparm(setaf.c_str(), foreground);
  if (!setab.empty()) sgr += tiparm(setab.c_str(), kCursesColour[bg]);
  return sgr;
}

// After endwin(): the terminal's own screen is back (a terminal with an alternate screen drops
// what curses drew), so the last screen is written out again as text, row by row, blanks at
// the end of a row left out, and the cursor ends below it.
void TerminalSession::PrintLastScreen() {
  std::string text;
  std::string reset = Capability("sgr0");
  for (int row = 0; row < LocalScreen::kRows; ++row) {
    const Cell* cells = &shown_[row * LocalScreen::kCols];
    int end = LocalScreen::kCols;
    while (end > 0 && (cells[end - 1].attr & 0x70) == 0 &&
           (cells[end - 1].ch == ' ' || cells[end - 1].ch == 0 || cells[end - 1].ch == 255))
      --end;
    int attr = -1;
    for (int col = 0; col < end; ++col) {
      if (cells[col].attr != attr) {
        attr = cells[col].attr;
        text += SgrFor(cells[col].attr);
      }
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      std::size_t length = std::wcrtomb(bytes, glyphs_[cells[col].ch], &state);
      text.append(bytes, length == static_cast<std::size_t>(-1) ? 0 : length);
    }
    if (attr != -1) text += reset;
    text += "\r\n";
  }
  WriteAll(outFd_, text);
}

TerminalSession::~TerminalSession() {
  if (screen_ != nullptr) {
    rescue_.reset();
    set_term(screen_);
    endwin();
    if (shownValid_ && !Capability("smcup").empty())
      PrintLastScreen();
    else
      WriteAll(outFd_, "\r\n");
    delscreen(screen_);
    signals_.Restore();
    std::setlocale(LC_CTYPE, savedLocale_.c_str());
  }
  if (ownsFiles_) {
    fclose(out_);
    fclose(in_);
  }
}

class TerminalRenderer final : public Renderer {
 public:
  explicit TerminalRenderer(std::shared_ptr<TerminalSession> session)
      : session_(std::move(session)) {}
  void Draw(const LocalScreen& screen) override { session_->Draw(screen); }
  void Beep() override { session_->Beep(); }
  int RunOnTerminal(const char* program) override { return session_->RunOnTerminal(program); }

 private:
  std::shared_ptr<TerminalSession> session_;
};

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(std::shared_ptr<TerminalSession> session)
      : session_(std::move(session)) {}
  std::optional<std::uint16_t> ReadKey() override;
  int PollFd() const override { return hungUp_ ? -1 : session_->InputFd(); }

 private:
  // Waits up to `ms` for input; notes a terminal that hung up.
  void WaitForInput(std::int64_t ms);

  std::shared_ptr<TerminalSession> session_;
  KeyDecoder decoder_;
  bool hungUp_ = false;
};

// Reads codes until one makes a key or none waits; after a lone ESC it waits out the decoder's
// short silence, so that ESC arrives without the next key.
std::optional<std::uint16_t> TerminalKeyboard::ReadKey() {
  if (hungUp_) return std::nullopt;
  for (;;) {
    int code = session_->ReadCode();
    if (code == kNoKey) continue;
    std::int64_t now = SteadyMs();
    KeyDecoder::Answer answer = decoder_.Feed(code, now);
    if (answer == KeyDecoder::Answer::kKey) return decoder_.Key();
    if (code != curses_key::kNone) continue;
    if (answer == KeyDecoder::Answer::kWait && !hungUp_) {
      WaitForInput(decoder_.WaitMs(now));
      continue;
    }
    WaitForInput(0);
    return std::nullopt;
  }
}

void TerminalKeyboard::WaitForInput(std::int64_t ms) {
  pollfd input{session_->InputFd(), POLLIN, 0};
  if (poll(&input, 1, static_cast<int>(std::min<std::int64_t>(ms, INT_MAX))) > 0 &&
      (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    hungUp_ = true;
}

}  // namespace

std::optional<TerminalConsole> OpenTerminalConsole(const std::string& device,
                                                   const std::string& termType) {
  std::shared_ptr<TerminalSession> session = TerminalSession::Open(device, termType);
  if (!session) return std::nullopt;
  return TerminalConsole{std::make_unique<TerminalRenderer>(session),
                         std::make_unique<TerminalKeyboard>(session)};
}

}  // namespace lintel
