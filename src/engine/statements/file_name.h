#pragma once
// Turning a statement's first argument into a file name.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// Longest name kept; the buffers hold 32 bytes with the terminator.
inline constexpr int max_file_name = 31;

// Copies the name given by argument 1 of the current ArgList into the 32-byte buffer at
// `buffer` in the data segment: a number is the offset of a zero-terminated name in bank 0, a
// text is the name itself. Any other argument gives an empty name.
void take_file_name(Engine& e, uint16_t buffer);

}  // namespace velmo::engine
