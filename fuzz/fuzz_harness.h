// What the fuzz targets share: the framework put into its program-start state around a clock
// that stands still, a link that takes every byte and a headless sysop console; a scratch
// directory as the current directory; and the one way a target reports a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lintel::fuzz {

// A fresh session record, a closed link on the sink transport, a headless console without keys,
// the standing clock at 20 December 1994 13:05:09 and no exit code chosen.
void ResetFramework();

// The scratch directory is the current directory while one lives: the framework opens its files
// there, and libFuzzer finds its corpus and writes its findings where it was started.
class InScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;
};

// Removes everything below the scratch directory (created at the first call of any of these).
void ClearScratchDir();

// Writes a file below the scratch directory (parents created).
void WriteScratchFile(const std::string& name, std::string_view contents);

// Reports a broken property with the input's bytes and aborts, so libFuzzer keeps the input.
[[noreturn]] void PropertyBroken(const std::string& what, std::string_view input);

// Up to `limit` bytes for a message: control bytes and bytes past ASCII as "\xHH".
std::string Printable(std::string_view bytes, std::size_t limit = 80);

// The input as bytes.
inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace lintel::fuzz
