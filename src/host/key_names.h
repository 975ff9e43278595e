#pragma once
// The names of keys, as events files and recordings spell them, and the scan code set 1 bytes
// each sends. Any host that turns keys into bytes, or bytes back into names, uses this table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::host {

// The set-1 bytes a key NAME sends when pressed (`down`) or released; nothing for a name
// that is not a key. Names are matched without regard to case; "scan:HH[,HH...]" gives raw
// bytes, sent as written both ways.
std::optional<std::vector<uint8_t>> key_bytes(std::string_view name, bool down);

// The name of the key whose press sends exactly `make` (lower case, as key_bytes takes it);
// nothing when no named key, letter or digit sends those bytes.
std::optional<std::string> key_name(std::span<const uint8_t> make);

}  // namespace velmo::host
