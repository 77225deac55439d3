// The typed face of the framework, for new doors: named options in place of positional numbers,
// results returned in place of fields left in the session record, enums in place of option
// letters. Each call is a few lines over the framework's own procedures (ShowText, GetInput,
// ShowFile, EndSession, ...) and sends exactly the bytes they send; those procedures stay, and a
// door may mix both. Like them, every call ends the program again at once when the session has
// ended already.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "lintel/door.h"
#include "lintel/session.h"

namespace lintel::door {

using lintel::RunDoor;
using lintel::Text;

// The sixteen PC text colours. A background takes Black to LightGrey; the eight bright colours
// show as Black there.
enum class Colour : std::int16_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  BrightWhite,
};

enum class LetterCase : std::int16_t { AsGiven = 0, Upper = 1, Lower = -1 };

// How a text is shown. Rows run 1 to 23 and columns 1 to 80; 0 keeps the position the last
// output left.
struct ShowOptions {
  Colour fg = Colour::LightGrey;  // also the colour after each colour-code span
  Colour bg = Colour::Black;
  bool centre = false;   // centred on its row, when it shows at most 80 characters
  bool newline = false;  // a line end after the text
  int row = 0;
  int col = 0;
  bool blink = false;  // the text outside its colour-code spans blinks
  bool beep = false;   // a bell to the caller after the text
  LetterCase letterCase = LetterCase::AsGiven;
};

// A text with colour-code markup, to the caller and on the sysop's screen.
void Show(const Text& text, const ShowOptions& options = {});
// A text whose markup characters show as they are (a caller's name or line): no span is
// converted. For a plain caller a "*" or "%" in front of a code character still falls away;
// DefusedMarkup (lintel/colour_codes.h) makes a text safe for both.
void ShowRaw(const Text& text, const ShowOptions& options = {});
// `count` line ends on both screens.
void NewLines(int count = 1);
// Both screens cleared to `bg`, the cursor at the top left.
void ClearScreen(Colour bg = Colour::Black);

// How an input ended.
enum class InputEnd {
  Enter,      // the caller (or the sysop) pressed Enter
  MaxLength,  // the text reached maxLength with autoReturn
  TimeLimit,  // the input's time limit ran out; the text is empty
  // The game words (SetGameKeys): the caller's cursor key or H, P, K, M, or the sysop's arrow;
  // the text is empty.
  Up,
  Down,
  Left,
  Right,
  // The caller hung up while the door goes on without them (SetHangUpEndsSession(false)); the
  // text is the line typed so far. Each later input ends so too, a second in, until a link
  // reset of the watch finds the caller back.
  CallerGone,
};

struct Answer {
  Text text{};
  InputEnd end = InputEnd::Enter;
};

// How a line is read. The prompt and the echo take fg on bg.
struct AskOptions {
  int maxLength = 0;                  // of the whole text; 0 for no maximum
  std::chrono::seconds timeLimit{0};  // 0 for none
  bool autoReturn = false;            // return as soon as maxLength characters are typed
  bool echo = true;                   // what is typed shows on both screens
  bool newline = true;                // a line end when the input is done
  Colour fg = Colour::LightGrey;
  Colour bg = Colour::Black;
  int row = 0;  // where the prompt goes; 0 keeps the position
  int col = 0;
};

// Shows the prompt (with markup) and reads a line from the caller or the sysop, with the sysop's
// keys, the status line and the watch over the caller's time going meanwhile. The text is what
// was typed, wrapped lines and all. Does not return when the session ends inside it.
Answer Ask(const Text& prompt, const AskOptions& options = {});
// One key, not echoed, without a line end: a character ends it with MaxLength and is the text,
// Enter ends it with Enter and an empty text.
Answer ReadKey(std::chrono::seconds timeLimit = std::chrono::seconds{0});

// " Press <ENTER> to Continue ": any key (or Enter) goes on.
void PressEnter();
enum class Paging { Continue, Exit };
// " Press <ENTER> to Continue or <E> to Exit ": Exit when the caller typed E.
Paging PressEnterOrExit();

enum class FileMode : std::int16_t {
  AsIs = 0,               // from the top left of the screen, the lines as they are
  AsIsOnClearScreen = 1,  // the screen cleared first, the lines as they are
  Markup = 2,             // from the top left, each line's colour-code markup converted
};
struct FileOptions {
  FileMode mode = FileMode::AsIs;
  bool pauseAtEnd = false;  // PressEnter after the file
};
// A text file, 21 lines a page with the paging prompt; a file with ANSI cursor movement goes
// whole. A missing file shows "File not found!".
void ShowFile(const Text& fileName, const FileOptions& options = {});

// Whether the caller's terminal answers an ANSI request (always true in a local session); turns
// ANSI on when it does.
bool DetectAnsi();

// Waits, with nothing else of the door running (no sysop keys): a pause for effect.
void Pause(std::chrono::seconds duration);

// Who the door is, set before StartUp. The version shows on the status line as " v" + version.
struct DoorIdentity {
  Text name{};                          // "Guess the Number"
  Text version{};                       // "1.00"
  Text fileBase{};                      // "GUESS": the door's files, such as GUESS.BUL
  std::chrono::seconds idleLimit{240};  // a caller who types nothing for longer is sent back
};
// Sets the door's identity, reads the command line, the configuration and the drop file and
// opens the link to the caller (StartUp).
void Start(const DoorIdentity& identity);

// The door's own directory: where its configuration file lies, as the command line names it,
// with the case of its letters kept; "." when the name has no directory.
Text DoorDirectory();

// The caller as of the call.
struct CallerInfo {
  Text userName{};
  Text firstName{};
  Text lastName{};
  Text alias{};
  Text city{};
  std::int32_t securityLevel = 0;
  int minutesLeft = 0;  // now, not as of the status line's last refresh
  bool ansi = false;
  bool colour = false;
  int node = 0;
  bool local = false;  // a local session: nothing goes to a caller's link
  bool sysop = false;
};
CallerInfo Caller();

// The changes a door may make to its session.
void SetAnsi(bool on);
void SetColour(bool on);
// The caller's cursor keys and H, P, K, M (and the sysop's arrows) end an input with a game
// word, and the sysop's arrows no longer change time and level.
void SetGameKeys(bool on);
// false: a hang-up does not end the session; the door goes on locally and each input ends at
// once with CallerGone.
void SetHangUpEndsSession(bool ends);
// Session end also writes USERINFO.DAT back, for the drop files that come with one.
void SetWriteUserInfo(bool on);
void SetIdleLimit(std::chrono::seconds limit);
// Minutes the door charges the caller on top of the time in the door (negative ones give time).
void ChargeMinutes(int minutes);

// How the session ends.
enum class Farewell {
  None,      // straight back to the BBS
  ThankYou,  // "Thank you for using ..." and back to the BBS
  LogOff,    // the caller logs off: minutes used, thanks, and the modem hangs up
};
// Writes the drop file back and ends the program. Never returns.
[[noreturn]] void EndSession(Farewell farewell);

// A place on the Top Ten list.
struct Score {
  Text name{};
  std::int64_t points = 0;
};
struct TopTenOptions {
  Text title{};                  // line 1; "Top Ten of " + the door's name when empty
  Text pointsHeading = "Score";  // over the points column
  bool lowestFirst = false;      // fewer points are better (guesses, seconds)
  bool ask = false;              // ShowTopTen asks the caller first
};
// Writes the ten best scores as the list file (fileBase + ".TOP") and the bulletin file naming
// it (fileBase + ".BUL") in the current directory, each replaced whole; the names' markup
// characters are made harmless. Scores of equal points keep their order.
void WriteTopTen(const std::vector<Score>& scores, const TopTenOptions& options = {});
// WriteTopTen, then the list shown to the caller in its colours, with PressEnter after it.
void ShowTopTen(const std::vector<Score>& scores, const TopTenOptions& options = {});

}  // namespace lintel::door
