// Colour numbers to ANSI select-graphic-rendition sequences, blink insertion, and the two
// renderings of the colour-code markup: coloured (a sequence around every span) and plain (the
// markup removed). Positions follow the markup's own rules, quirks included, since texts
// written for it rely on them.
#include "lintel/colour_codes.h"

#include <array>
#include <string_view>

namespace lintel {

namespace {

constexpr char kEsc = 27;
constexpr std::string_view kReset = "\x1b[0m";

constexpr std::array<const char*, 16> kForegroundParts = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
constexpr std::array<const char*, 8> kBackgroundParts = {"40m", "44m", "42m", "46m",
                                                         "41m", "45m", "43m", "47m"};

// The code characters in the order of their bright colours 9 to 15.
constexpr std::string_view kCodeChars = "~`@^|{}";
// For each code character, the look-alike that stands for it in a defused text.
constexpr std::string_view kLookAlikes = "-'a'!()";
static_assert(kLookAlikes.size() == kCodeChars.size());

bool IsCodeChar(char c) {
  return kCodeChars.find(c) != std::string_view::npos;
}

Int16 BrightColourOf(char code) {
  return static_cast<Int16>(9 + kCodeChars.find(code));
}

bool IsPrefixChar(char c) {
  return c == '*' || c == '%';
}

bool IsDoublePrefix(char first, char second) {
  return (first == '%' && second == '*') || (first == '*' && second == '%');
}

// The full colour sequence for fg on bg, blinking when asked.
Text ColourSequence(Int16 fg, Int16 bg, bool blink) {
  AnsiParts parts = AnsiColour(fg, bg);
  Text sequence = parts.fg + parts.bg;
  return blink ? InsertBlink(sequence, fg) : sequence;
}

// Deletes the first remaining occurrence of c, if there is one.
void EraseFirst(Text& text, char c) {
  std::size_t at = text.find(c);
  if (at != Text::npos) text.erase(at, 1);
}

struct SpanPrefix {
  std::size_t length = 0;
  bool dim = false;
  bool blink = false;
};

// The prefix standing directly before the opening code at index `at`.
SpanPrefix PrefixBefore(const Text& text, std::size_t at) {
  if (at >= 2 && IsDoublePrefix(text[at - 2], text[at - 1])) return {2, true, true};
  if (at >= 1 && text[at - 1] == '*') return {1, true, false};
  if (at >= 1 && text[at - 1] == '%') return {1, false, true};
  return {};
}

}  // namespace

AnsiParts AnsiColour(Int16 fg, Int16 bg) {
  if (Session.ColourOn == 0) return {Text(1, kEsc) + "[1;37;", "40m"};
  std::size_t fgIndex = (fg >= 0 && fg <= 15) ? static_cast<std::size_t>(fg) : 15;
  std::size_t bgIndex = (bg >= 1 && bg <= 7) ? static_cast<std::size_t>(bg) : 0;
  return {Text(1, kEsc) + kForegroundParts[fgIndex], kBackgroundParts[bgIndex]};
}

Text InsertBlink(const Text& sequence, Int16 colour) {
  if (colour <= 7) {
    Text blinking = sequence;
    if (blinking.size() > 2) blinking[2] = '5';
    return blinking;
  }
  Text doubled = sequence + sequence;
  if (doubled.size() > 12) doubled[12] = '5';
  return doubled;
}

void StripColourCodes(Text& text, std::size_t start) {
  std::size_t end = text.size();
  for (std::size_t i = start == 0 ? 0 : start - 1; i < end; ++i) {
    if (i + 2 < text.size() && IsDoublePrefix(text[i], text[i + 1]) && IsCodeChar(text[i + 2]))
      text.erase(i, 3);
    if (i + 1 < text.size() && IsPrefixChar(text[i]) && IsCodeChar(text[i + 1])) text.erase(i, 2);
  }
}

Renderings RenderColourCodes(const Text& text, Int16 fg, Int16 bg, Int16 blink, Int16 raw) {
  Renderings out;
  out.plain = text;
  std::size_t firstPrefix = text.find_first_of("*%");
  if (firstPrefix != Text::npos) StripColourCodes(out.plain, firstPrefix + 1);

  Text restore = ColourSequence(fg, bg, blink != 0);
  out.coloured = restore + text;
  if (raw != 0) return out;

  for (std::size_t i = 0; i < out.coloured.size(); ++i) {
    char code = out.coloured[i];
    if (!IsCodeChar(code)) continue;
    std::size_t close = out.coloured.find(code, i + 1);
    if (close == Text::npos) continue;

    SpanPrefix prefix = PrefixBefore(out.coloured, i);
    Int16 colour = static_cast<Int16>(BrightColourOf(code) - (prefix.dim ? 8 : 0));
    EraseFirst(out.plain, code);
    EraseFirst(out.plain, code);

    Text converted = out.coloured.substr(0, i - prefix.length);
    converted += kReset;
    converted += ColourSequence(colour, bg, prefix.blink);
    converted += out.coloured.substr(i + 1, close - i - 1);
    converted += kReset;
    converted += restore;
    converted += out.coloured.substr(close + 1);
    out.coloured = std::move(converted);
    // The loop's step resumes the scan at i + 1, inside the inserted reset: at the inner text.
  }
  return out;
}

Text DefusedMarkup(std::string_view text) {
  Text defused(text);
  for (char& c : defused) {
    const std::size_t code = kCodeChars.find(c);
    if (code != std::string_view::npos) c = kLookAlikes[code];
  }
  return defused;
}

}  // namespace lintel
