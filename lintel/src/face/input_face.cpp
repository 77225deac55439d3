// The typed face's input: Ask and ReadKey over GetInput, with how the input ended returned
// beside its text; the press-Enter prompts; and the ANSI test with its answer.
#include "face/face_values.h"
#include "interaction/input_ending.h"
#include "lintel/door_face.h"
#include "lintel/errors.h"
#include "lintel/files.h"
#include "lintel/input.h"
#include "lintel/prompts.h"
#include "lintel/remote_ansi.h"

namespace lintel::door {

namespace {

// The game word that InputText ends with (the wrapped lines before it are not the caller's
// answer).
InputEnd GameWordEnd(const Text& text) {
  if (text.ends_with("UP")) return InputEnd::Up;
  if (text.ends_with("DOWN")) return InputEnd::Down;
  if (text.ends_with("LEFT")) return InputEnd::Left;
  return InputEnd::Right;
}

// The answer of the GetInput that just returned.
Answer LastAnswer() {
  switch (LastInputEnding()) {
    case InputEnding::kEnter:
    case InputEnding::kChatEscape:  // only the chat's own input ends so, never a door's
      return {Session.InputText, InputEnd::Enter};
    case InputEnding::kMaxLength:
      return {Session.InputText, InputEnd::MaxLength};
    case InputEnding::kGameWord:
      return {"", GameWordEnd(Session.InputText)};
    case InputEnding::kTimeLimit:
      return {"", InputEnd::TimeLimit};
    case InputEnding::kCallerGone:
      return {Session.InputText, InputEnd::CallerGone};
  }
  return {Session.InputText, InputEnd::Enter};
}

}  // namespace

Answer Ask(const Text& prompt, const AskOptions& options) {
  EndAgainIfEnded();
  const Int16 maxLength = CheckedInt16(options.maxLength);
  const Int32 timeLimit = CheckedInt32(options.timeLimit.count());
  const Int16 row = CheckedInt16(options.row);
  const Int16 col = CheckedInt16(options.col);
  // With no maximum the automatic return is what lets every character in: GetInput refuses
  // all of them at a maximum of 0 without it.
  const bool autoReturn = options.autoReturn || maxLength == 0;
  Session.SkipInputNewline = Flag(!options.newline);
  GetInput(maxLength, timeLimit, ColourNumber(options.fg), ColourNumber(options.bg),
           Flag(autoReturn), prompt, row, col, Flag(options.echo));
  // A time limit or a caller gone leaves GetInput's one-shot flag standing; it was this input's.
  Session.SkipInputNewline = 0;
  return LastAnswer();
}

// As the press-Enter prompts read their key: light green on black.
Answer ReadKey(std::chrono::seconds timeLimit) {
  return Ask("", {.maxLength = 1,
                  .timeLimit = timeLimit,
                  .autoReturn = true,
                  .echo = false,
                  .newline = false,
                  .fg = Colour::LightGreen});
}

void PressEnter() {
  EndAgainIfEnded();
  lintel::PressEnter();
}

Paging PressEnterOrExit() {
  EndAgainIfEnded();
  lintel::PressEnterOrExit();
  return UpperCase(Session.InputText) == "E" ? Paging::Exit : Paging::Continue;
}

bool DetectAnsi() {
  EndAgainIfEnded();
  lintel::DetectAnsi();
  return Session.AnsiOn == kOn;
}

}  // namespace lintel::door
