// The typed face's output: Show and ShowRaw over ShowText, NewLines, ClearScreen, ShowFile with
// its named modes, and Pause over Delay.
#include "face/face_values.h"
#include "lintel/clock.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/output.h"
#include "lintel/screen_control.h"
#include "lintel/show_file.h"

namespace lintel::door {

namespace {

// RawText lasts one ShowText; it is put back however the call ends, so that no later call
// inherits it.
class RawTextForOneCall {
 public:
  RawTextForOneCall() { Session.RawText = 1; }
  ~RawTextForOneCall() { Session.RawText = 0; }
  RawTextForOneCall(const RawTextForOneCall&) = delete;
  RawTextForOneCall& operator=(const RawTextForOneCall&) = delete;
};

// The ShowText call that the options stand for.
void ShowWith(const Text& text, const ShowOptions& options) {
  const Int16 row = CheckedInt16(options.row);
  const Int16 col = CheckedInt16(options.col);
  ShowText(text, ColourNumber(options.fg), ColourNumber(options.bg), Flag(options.blink),
           Flag(options.beep), row, col, Flag(options.newline), Flag(options.centre),
           static_cast<Int16>(options.letterCase));
}

}  // namespace

void Show(const Text& text, const ShowOptions& options) {
  EndAgainIfEnded();
  ShowWith(text, options);
}

void ShowRaw(const Text& text, const ShowOptions& options) {
  EndAgainIfEnded();
  RawTextForOneCall raw;
  ShowWith(text, options);
}

void NewLines(int count) {
  EndAgainIfEnded();
  lintel::NewLines(CheckedInt16(count));
}

void ClearScreen(Colour bg) {
  EndAgainIfEnded();
  lintel::ClearScreen(ColourNumber(bg));
}

void ShowFile(const Text& fileName, const FileOptions& options) {
  EndAgainIfEnded();
  lintel::ShowFile(fileName, Flag(options.pauseAtEnd), static_cast<Int16>(options.mode));
}

void Pause(std::chrono::seconds duration) {
  EndAgainIfEnded();
  Delay(CheckedInt16(duration.count()));
}

}  // namespace lintel::door
