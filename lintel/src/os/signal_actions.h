// Signal actions set for a while and put back exactly as they were afterwards: the interrupt keys
// ignored while the sysop's shell runs.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace lintel {

class ScopedSignalActions {
 public:
  using Handler = void (*)(int);
  // Installs each (signal, handler) with `flags` (SA_RESTART, say) and nothing blocked.
  ScopedSignalActions(std::initializer_list<std::pair<int, Handler>> actions, int flags = 0) {
    for (const auto& [signal, handler] : actions) {
      struct sigaction action {};
      action.sa_handler = handler;
      sigemptyset(&action.sa_mask);
      action.sa_flags = flags;
      previous_.emplace_back(signal, sigaction_t{});
      sigaction(signal, &action, &previous_.back().second);
    }
  }
  ~ScopedSignalActions() {
    for (const auto& [signal, action] : previous_) sigaction(signal, &action, nullptr);
  }
  ScopedSignalActions(const ScopedSignalActions&) = delete;
  ScopedSignalActions& operator=(const ScopedSignalActions&) = delete;

 private:
  using sigaction_t = struct sigaction;
  std::vector<std::pair<int, sigaction_t>> previous_;
};

}  // namespace lintel
