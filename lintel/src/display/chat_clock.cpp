// The clock of the running sysop chat: the clock minute it began at, and the whole minutes since.
#include "display/chat_clock.h"

#include <optional>

#include "lintel/clock.h"

namespace lintel {

namespace {

constexpr Int16 kMinutesPerDay = 1440;

// The clock minute the running chat began at; none while no chat runs.
std::optional<Int16> chatStartMinute;

}  // namespace

RunningChat::RunningChat() {
  chatStartMinute = MinuteOfDay(TimeText());
}

RunningChat::~RunningChat() {
  chatStartMinute.reset();
}

Int16 MinutesInChat() {
  if (!chatStartMinute) return 0;
  Int16 minutes = static_cast<Int16>(MinuteOfDay(TimeText()) - *chatStartMinute);
  return minutes < 0 ? static_cast<Int16>(minutes + kMinutesPerDay) : minutes;
}

}  // namespace lintel
