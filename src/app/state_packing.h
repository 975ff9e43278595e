#pragma once
// The states a rewind keeps in memory, packed: runs of one byte (the memory's and the planes'
// empty stretches, a picture's plain areas) as a count and the byte, the rest as it stands. The
// standard library only, so that the window and the page pack alike.

#include <cstdint>
#include <span>
#include <vector>

namespace velmo::app {

std::vector<uint8_t> pack_bytes(std::span<const uint8_t> bytes);
// The bytes that pack_bytes was given; throws std::runtime_error on bytes it did not make.
std::vector<uint8_t> unpack_bytes(std::span<const uint8_t> packed);

}  // namespace velmo::app
