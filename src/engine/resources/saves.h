#pragma once
// SAVE_LOAD: the state block written to its slot file and read back, either restarting the
// saved script or keeping the running one.
//
// A save never loses the game that was in the slot: the block goes to a temporary file beside
// the slot file (followed by whatever the old file held after its block), which is then renamed
// over the slot file in one step. A slot whose file name character is not a letter or a digit,
// and a load from a slot file that does not exist, do nothing but say so; a slot file shorter
// than the block cannot be loaded (the fatal file error), and of a longer one only the block is
// read. A shown pointer is lifted before a load and drawn again at the loaded position.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

namespace save_command {
inline constexpr uint16_t full_load = 0;  // and every value but the two below
inline constexpr uint16_t save = 1;
inline constexpr uint16_t load_keeping_script = 2;
}  // namespace save_command

// Writes the fifth character of save_slot_name for `slot`: 0x30 plus its low byte.
void set_save_slot(Engine& e, uint16_t slot);

// SAVE_LOAD's work for `command` and `slot`; `position` is where the statement stands, for
// its messages. True after a full load, which the caller ends in the restart of the loaded
// script.
bool save_or_load(Engine& e, uint16_t command, uint16_t slot, uint16_t position);

}  // namespace velmo::engine
