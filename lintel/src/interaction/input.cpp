// The input routine: one loop of passes over the caller's link and the sysop's keyboard. Each
// pass runs the watch, refreshes the status line at seconds 0 and 30, tests the carrier, takes at
// most one byte and one key, and hands the key to the sysop key dispatch. A pass that took
// nothing sleeps until a byte, a key or the next second of the clock, which is the only moment
// at which any of the pass's checks can come out differently, or the moment an escape sequence
// that stopped short is given up.
#include "lintel/input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "link/caller_keys.h"
#include "lintel/clock.h"
#include "lintel/console.h"
#include "lintel/door.h"
#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/serial_link.h"
#include "lintel/status_line.h"
#include "lintel/sysop.h"

namespace lintel {

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kNoByte = -1;
constexpr char kBackspace = 8;
// What most of today's terminals and telnet clients send for the Backspace key.
constexpr unsigned char kDelete = 127;
constexpr char kReturn = 13;
constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kLastAscii = 127;
// A text holds at most this many characters; the wrapped lines and the line being typed together
// never grow past it, so a caller who types without end cannot use up the door's memory.
constexpr std::size_t kMaxTextLength = 32767;
// While bytes keep coming without a pause, the sysop's terminal is still brought up to date this
// often.
constexpr std::int64_t kPresentEveryMs = 100;
// A terminal sends the bytes of a key's escape sequence together; a sequence that has had no byte
// for this long is a caller's ESC key followed by typing, and is given up.
constexpr std::int64_t kSequenceGapMs = 75;

// The game words of the caller's letters H, P, K and M.
const char* GameWordOf(unsigned char byte) {
  switch (byte) {
    case 'H':
      return "UP";
    case 'P':
      return "DOWN";
    case 'K':
      return "LEFT";
    case 'M':
      return "RIGHT";
    default:
      return nullptr;
  }
}

// The game words of the caller's cursor keys.
const char* GameWordOf(CallerArrow arrow) {
  switch (arrow) {
    case CallerArrow::kUp:
      return "UP";
    case CallerArrow::kDown:
      return "DOWN";
    case CallerArrow::kLeft:
      return "LEFT";
    case CallerArrow::kRight:
      return "RIGHT";
  }
  return nullptr;
}

// One call's own state: the lines word wrap moved off the screen (the text typed is exactly
// these followed by InputText) and what the call started with.
class LineEditor {
 public:
  LineEditor(Int16 maxLength, Int16 fg, Int16 bg, Int16 autoReturn, Int16 echo)
      : maxLength_(maxLength),
        fg_(fg),
        bg_(bg),
        autoReturn_(autoReturn),
        echo_(echo),
        startColumn_(Session.CursorCol) {}

  // The erase of the character before the cursor, on both screens (without echo nothing typed
  // was shown, and nothing is erased); a backspace that empties a continuation line lands at the
  // end of the line above, after the blank where it was cut.
  void Backspace() {
    bellRung_ = false;
    if (!Session.InputText.empty()) {
      // A character echoed at column 80 stands under the cursor, not before it.
      const bool underCursor = echo_ == 1 && LineStart() + Session.InputText.size() > 80;
      if (echo_ == 1 && !underCursor) EraseOne();
      Session.InputText.pop_back();
      if (underCursor) EraseAtColumn80();
      Screen().Locate(Session.CursorRow, Session.CursorCol);
      Screen().SetCursorVisible(true);
    }
    if (Session.InputText.empty() && !wrapped_.empty()) RecallLine();
  }

  // A printable character typed on either side; true when it finishes the input.
  bool Type(char ch) {
    Session.LastActivity = SecondsOfDay();
    Session.RawText = 1;
    std::size_t length = Session.InputText.size() + wrappedLength_;
    if ((autoReturn_ == 0 && static_cast<std::int64_t>(length) == maxLength_) ||
        length >= kMaxTextLength) {
      // A bell to the caller, once for keys that come together; the key is dropped.
      if (!bellRung_) ShowText("", 15, 0, 0, 1, 0, 0, 0, 0, 0);
      bellRung_ = true;
      return false;
    }
    bellRung_ = false;
    // The column after the echoed character: one past 80 for a character echoed at column 80,
    // where the cursor stays. Without echo nothing is on the screen to wrap.
    const int end = std::min<int>(Session.CursorCol, 80) + 1;
    if (echo_ == 1) ShowText(Text(1, ch), fg_, bg_, 0, 0, 0, 0, 0, 0, 0);
    Session.RawText = 0;
    Session.InputText += ch;
    if (echo_ == 1 && Session.CursorCol >= 80) Wrap(end);
    length = Session.InputText.size() + wrappedLength_;
    return maxLength_ > 0 && autoReturn_ == 1 && static_cast<std::int64_t>(length) >= maxLength_;
  }

  // The keys that come after a wait are a new run: the first of them refused rings the bell.
  void NewRun() { bellRung_ = false; }

  // The whole text: the wrapped lines in front of what InputText holds.
  void Join() {
    Text whole;
    for (const Text& line : wrapped_) whole += line;
    Session.InputText = whole + Session.InputText;
  }

 private:
  void EraseOne() {
    if (Session.ScreenOn == kOn) {
      LocalBackspace(Session.CursorRow, Session.CursorCol);
    } else if (Session.CursorCol > 1) {
      --Session.CursorCol;
    } else if (Session.CursorRow > 1) {
      --Session.CursorRow;
      Session.CursorCol = 80;
    }
    if (Session.LocalMode == 0)
      SendToCaller(Text(1, kBackspace) + Session.SpaceChar + Text(1, kBackspace));
  }

  // The column where the line being typed begins: after the prompt, or 1 on a continuation row.
  std::size_t LineStart() const {
    return wrapped_.empty() ? static_cast<std::size_t>(std::max<Int16>(startColumn_, 1)) : 1;
  }

  // Column 80 after its character was taken off the text: it shows the line's new last character
  // where the line still reaches column 80 (the characters past it were all echoed there), else
  // a blank; the cursor stays on column 80, where the next character goes. An ANSI caller gets
  // it in place; a plain terminal, whose cursor waits at column 80 to wrap, steps back over
  // column 79 and writes it again.
  void EraseAtColumn80() {
    const Text& line = Session.InputText;
    const std::size_t start = LineStart();
    const char shown = start + line.size() > 80 ? line.back() : ' ';
    Session.CursorCol = 80;
    if (Session.AnsiOn == kOn) {
      Session.RawText = 1;
      ShowText(Text(1, shown), fg_, bg_, 0, 0, Session.CursorRow, 80, 0, 0, 0);
      return;
    }
    LocalScreen& screen = Screen();
    const char column79 =
        start <= 79 ? line[79 - start] : static_cast<char>(screen.At(Session.CursorRow, 79).ch);
    if (Session.ScreenOn == kOn) {
      screen.PutCell(Session.CursorRow, 80, static_cast<std::uint8_t>(shown),
                     screen.At(Session.CursorRow, 80).attr);
      PresentScreen();
    }
    if (Session.LocalMode == 0) SendToCaller(Text{kBackspace, column79, shown});
  }

  void RecallLine() {
    Session.InputText = wrapped_.back();
    wrapped_.pop_back();
    wrappedLength_ -= Session.InputText.size();
    std::int64_t column =
        static_cast<std::int64_t>(Session.InputText.size()) + (wrapped_.empty() ? startColumn_ : 1);
    Session.CursorCol = static_cast<Int16>(std::min<std::int64_t>(column, INT16_MAX));
    --Session.CursorRow;
    ShowText("", 15, 0, 0, 0, Session.CursorRow, Session.CursorCol, 0, 0, 0);
  }

  // The last word moves to the next row when the line holds a blank; the text stays as typed.
  // `end` is the column after the line's last character.
  void Wrap(int end) {
    std::size_t blank = Session.InputText.rfind(' ');
    if (blank == Text::npos) return;
    std::size_t cut = blank + 1;
    Text tail = Session.InputText.substr(cut);
    wrapped_.push_back(Session.InputText.substr(0, cut));
    wrappedLength_ += cut;
    Session.CursorCol = static_cast<Int16>(end - static_cast<int>(tail.size()));
    Session.RawText = 1;
    ShowText(Text(tail.size(), ' '), fg_, bg_, 0, 0, Session.CursorRow, Session.CursorCol, 1, 0, 0);
    Session.RawText = 1;
    ShowText(tail, fg_, bg_, 0, 0, Session.CursorRow, Session.CursorCol, 0, 0, 0);
    Session.InputText = tail;
  }

  Int16 maxLength_;
  Int16 fg_;
  Int16 bg_;
  Int16 autoReturn_;
  Int16 echo_;
  Int16 startColumn_;
  std::vector<Text> wrapped_;
  std::size_t wrappedLength_ = 0;
  bool bellRung_ = false;  // for a key refused since the last wait
};

// The status line and the minutes left are brought up to date once at second 0 and once at
// second 30 of each minute, however many passes see that second.
class HalfMinuteRefresh {
 public:
  void Pass(Int32 now) {
    if (now % 30 != 0) {
      done_ = false;
      return;
    }
    if (!done_) UpdateStatusLine();
    done_ = true;
  }

 private:
  bool done_ = false;
};

// Seconds since `start` on the clock of the day, across midnight.
Int32 SecondsSince(Int32 start) {
  Int32 waited = SecondsOfDay() - start;
  return waited < 0 ? waited + kSecondsPerDay : waited;
}

// Sleeps until something can happen: a byte from the caller, a key, the next second or `untilMs`.
void WaitForNextEvent(std::int64_t untilMs) {
  PresentScreen();
  std::vector<int> fds{Session.LocalMode == 0 ? ComPollFd() : -1};
  for (int fd : LocalInputFds()) fds.push_back(fd);
  TheClock().WaitForInput(fds, untilMs);
}

// At the end of an input, a sequence whose bytes are already there is finished with them, and one
// that stopped short is given up, so that nothing of it reaches the next input. A byte that
// breaks the sequence off is text, and is left for the next input.
void EndSequence(CallerKeyFilter& callerKeys) {
  while (callerKeys.InSequence() && Session.LocalMode == 0 && ComCharReady() == 1) {
    const std::optional<std::uint8_t> byte = ComTakeByte();
    if (!byte) break;
    if (callerKeys.Take(*byte).kind == CallerKey::Kind::kByte) ComPutBack(*byte);
  }
  callerKeys.AbandonSequence();
}

// The carrier went and the door goes on without the caller (HangupEndsSession 0).
bool CallerGone() {
  return Session.HangupEndsSession == 0 && Session.CarrierGone == 1;
}

void Finish(LineEditor& editor) {
  if (Session.SkipInputNewline == 1)
    Session.SkipInputNewline = 0;
  else
    NewLines(1);
  editor.Join();
}

}  // namespace

Text LocalKeyText(std::uint16_t code) {
  if (code > 0xFF) return Text{'\0', static_cast<char>(code >> 8)};
  return Text(1, static_cast<char>(code));
}

void KeyCode(const Text& keyText) {
  Text padded = keyText + Text(2, '\0');
  auto low = static_cast<std::uint8_t>(padded[0]);
  auto high = static_cast<std::uint8_t>(padded[1]);
  Session.LastKeyCode = static_cast<Int16>(static_cast<std::uint16_t>(high << 8 | low));
}

namespace {

// GetInput's passes, until one of its ways out.
void TakeInput(Int16 maxLength, Int32 timeLimit, Int16 fg, Int16 bg, Int16 autoReturn,
               const Text& prompt, Int16 row, Int16 col, Int16 echo, CallerKeyFilter& callerKeys) {
  Screen().SetCursorVisible(true);
  Session.InputText.clear();
  // While the door goes on without the caller who hung up, the idle time counts from the
  // caller's last key, so that the watch's link resets of a long pause can bring the caller back
  // and its limit can end the session.
  if (!CallerGone()) Session.LastActivity = SecondsOfDay();
  const Int32 startSeconds = SecondsOfDay();
  ShowText(prompt, fg, bg, 0, 0, row, col, 0, 0, 0);
  // The text starts where the prompt left the cursor.
  LineEditor editor(maxLength, fg, bg, autoReturn, echo);
  HalfMinuteRefresh refresh;
  std::int64_t presentedAt = TheClock().MonotonicMs();
  bool callerOwed = false;                // a byte waited beside the last pass's local key
  bool waitedForCaller = false;           // a second went by while the caller was gone
  std::int64_t lastByteAt = presentedAt;  // when the caller's latest byte was taken

  for (;;) {
    CheckTimeouts(Session.LastActivity);
    refresh.Pass(SecondsOfDay());
    ServiceCarrierLost();
    if (Session.LocalMode == 0 && ComCarrierLost() == 1) HandleCarrierLoss();
    if (CallerGone()) {
      // The input returns, but not before the next second and a pass of the watch in it: a door
      // that asks again and again neither spins nor keeps the idle time from growing.
      if (waitedForCaller) return;
      PresentScreen();
      TheClock().WaitForInput({}, kNoEarlierEnd);
      waitedForCaller = true;
      continue;
    }
    // One of the two per pass, so an extended key never meets a typed character: a local key
    // first, and a byte from the caller that waited beside it in the next pass, before any
    // further key. Neither is lost, and a sysop who types on cannot hold the caller up.
    std::optional<std::uint16_t> key;
    if (!callerOwed) key = ReadLocalKey();
    // The caller's NUL is a byte too.
    const std::optional<std::uint8_t> received =
        !key && Session.LocalMode == 0 ? ComTakeByte() : std::nullopt;
    if (received) {
      lastByteAt = TheClock().MonotonicMs();
    } else if (!key && callerKeys.InSequence() &&
               TheClock().MonotonicMs() - lastByteAt >= kSequenceGapMs) {
      callerKeys.AbandonSequence();
    }
    const CallerKey got =
        received ? callerKeys.Take(*received) : CallerKey{CallerKey::Kind::kNothing};
    const int remote = got.kind == CallerKey::Kind::kByte ? got.byte : kNoByte;
    const bool arrow = got.kind == CallerKey::Kind::kArrow;
    callerOwed = key && Session.LocalMode == 0 && ComCharReady() == 1;
    Text localKey = key ? LocalKeyText(*key) : Text();

    const char* gameWord = nullptr;
    if (Session.GameKeys == 1 && remote != kNoByte)
      gameWord = GameWordOf(static_cast<unsigned char>(remote));
    if (Session.GameKeys == 1 && arrow) gameWord = GameWordOf(got.arrow);
    if (gameWord) {
      Session.InputText = gameWord;
      Finish(editor);
      return;
    }
    // An extended key starts with NUL, so only a character key can be one of these.
    auto typed = static_cast<unsigned char>(remote != kNoByte ? remote : localKey[0]);
    if (remote != kNoByte || key) {
      if (typed == kBackspace || typed == kDelete) {
        editor.Backspace();
      } else if (typed == kReturn) {
        Finish(editor);
        return;
      } else if (typed >= kFirstPrintable && (Session.AllowHighAscii != 0 || typed <= kLastAscii)) {
        if (editor.Type(static_cast<char>(typed))) {
          Finish(editor);
          return;
        }
      }
    }
    if (key) {
      Session.LastActivity = SecondsOfDay();
      KeyCode(localKey);
      switch (DispatchSysopKey(Session.LastKeyCode)) {
        case KeyOutcome::kContinue:
          break;
        case KeyOutcome::kFinish:
          Finish(editor);
          return;
        case KeyOutcome::kReturnNow:
          return;
      }
    }
    if (timeLimit != 0 && SecondsSince(startSeconds) > std::llabs(timeLimit)) {
      Session.InputText = "-1";
      return;
    }
    if (!received && !key) {
      WaitForNextEvent(callerKeys.InSequence() ? lastByteAt + kSequenceGapMs : kNoEarlierEnd);
      editor.NewRun();
      presentedAt = TheClock().MonotonicMs();
    } else if (TheClock().MonotonicMs() - presentedAt >= kPresentEveryMs) {
      PresentScreen();
      presentedAt = TheClock().MonotonicMs();
    }
  }
}

}  // namespace

void GetInput(Int16 maxLength, Int32 timeLimit, Int16 fg, Int16 bg, Int16 autoReturn,
              const Text& prompt, Int16 row, Int16 col, Int16 echo) {
  // The caller's cursor keys and other escape sequences never become text.
  CallerKeyFilter& callerKeys = LinkKeys();
  TakeInput(maxLength, timeLimit, fg, bg, autoReturn, prompt, row, col, echo, callerKeys);
  EndSequence(callerKeys);
}

}  // namespace lintel
