// The door server's settings: the systems that may open RLogin connections to the door (each
// with its tag, its shared secret, the addresses it may call from, the caller's minutes and
// security level, and how many of its callers may be on at once), how many doors may run at once
// on this machine, the machine's number in front of its node numbers and the server's log. The
// file holds a shared secret, so it is read only when nobody but its owner can read or write it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lintel/session.h"

namespace lintel {

// An IPv4 address is held as its IPv4-mapped IPv6 form, so that a connection a dual-stack socket
// took from an IPv4 address matches an IPv4 entry.
struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const IpAddress&) const = default;
};
// An address in any form inet_pton takes ("192.0.2.7", "2001:db8::1", "::ffff:192.0.2.7").
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// An address with a prefix length: "192.0.2.0/24", "2001:db8::/32"; an address alone is the
// whole address.
struct AddressRange {
  IpAddress address;
  int prefixBits = 128;  // of the 128 bits of the IPv6 form
  bool Contains(const IpAddress& other) const;
};
std::optional<AddressRange> ParseAddressRange(std::string_view text);

struct CallingSystem {
  std::string tag;
  std::string secret;
  std::vector<AddressRange> from;  // empty: any address
  Int16 minutes = 60;
  Int32 level = 10;
  int limit = 0;  // its callers at once; 0: only the server's total limits them
};

struct DoorServerSettings {
  // Doors at once on this machine: the node pool's size.
  int total = 10;
  // The machine's number in front of its node numbers: machine 2 gives nodes 2001, 2002 and on,
  // so that several machines behind one load balancer never show the same node number.
  int machine = 0;
  // The file the server's log lines are appended to as well; empty: standard error only.
  std::string log;
  std::vector<CallingSystem> systems;

  // The system of a tag, in any letter case; nullptr for a tag no system has.
  const CallingSystem* Find(std::string_view tag) const;
};

inline constexpr int kMostDoorsPerMachine = 999;
inline constexpr int kLargestMachine = 31;
inline constexpr std::size_t kLongestTag = 16;

// The settings a file's text gives; a line the format does not allow is a run-time failure that
// names `path` and the line (never a secret).
DoorServerSettings ParseDoorServerSettings(std::string_view text, const std::string& path);

// Reads and parses the settings file. A file that is not a regular file, that belongs to someone
// other than this user or root, or that its group or others may read or write is refused.
DoorServerSettings LoadDoorServerSettings(std::string_view dosPath);

// Whether a secret the client sent is the system's, in a time that depends on neither's content
// nor length (both are compared over the longest secret the handshake can carry).
bool SecretsMatch(std::string_view sent, std::string_view expected);

}  // namespace lintel
