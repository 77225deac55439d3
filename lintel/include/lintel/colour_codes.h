// Colour numbers, their ANSI select-graphic-rendition sequences, and the colour-code markup:
// a punctuation character opens and closes a coloured span, "*" in front makes it dim and "%"
// makes it blink. A marked-up text has a coloured rendering and a plain one.
#pragma once

#include <string>
#include <string_view>

#include "lintel/session.h"

namespace lintel {

struct AnsiParts {
  Text fg;  // ESC and the six-character foreground part, "[1;33;"
  Text bg;  // the three-character background part, "44m"
};

// The ANSI parts for a colour pair; with ColourOn off always bright white on black.
AnsiParts AnsiColour(Int16 fg, Int16 bg);

// Turns a ten-character colour sequence for colour number `colour` into its blinking form.
Text InsertBlink(const Text& sequence, Int16 colour);

struct Renderings {
  Text coloured;
  Text plain;
};

// The coloured (ANSI sequences inserted) and plain (markup removed) renderings of a text shown
// in fg on bg; blink makes the call's own text blink; raw converts no span.
Renderings RenderColourCodes(const Text& text, Int16 fg, Int16 bg, Int16 blink, Int16 raw);

// The text with each code character replaced by a look-alike that is none ("{Larry}" becomes
// "(Larry)"), so that a text from a caller shows as it is inside marked-up text: no span opens
// in it, and a "*" or "%" no longer stands before a code character.
Text DefusedMarkup(std::string_view text);

// Removes prefixed opening codes ("*@", "%@", "%*@", "*%@") in place, scanning from 1-based
// position `start`.
void StripColourCodes(Text& text, std::size_t start);

}  // namespace lintel
