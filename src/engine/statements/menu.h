#pragma once
// Choice menus: the item list that MENU_ITEMS counts or copies into slots, and the input loop
// of MENU_LOOP, which runs script procedures and keeps no selection of its own.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// The procedure entries the menu loop runs; the six inputs follow the order of InputQuery.
namespace menu_proc {
inline constexpr int first_input = 32;  // confirm, cancel, up, down, left, right
inline constexpr int on_entry = 38;
inline constexpr int each_pass = 39;
inline constexpr int list = 40;  // the item list block
}  // namespace menu_proc

// The bits of event_mask.
namespace event_bit {
inline constexpr uint8_t repeat = 0x01;  // no release wait: a held input runs again every pass
inline constexpr uint8_t first_input = 0x02;
}  // namespace event_bit
inline constexpr int input_count = 6;
// The mask a game starts with: the six inputs enabled (bits 1 to 6), no repeat.
inline constexpr uint8_t every_input = 0x7E;

// Status of an item: 0 hidden, end_of_list ends the list, anything else shown.
inline constexpr uint8_t end_of_list = 0xFF;

struct MenuItem {
  uint8_t status = end_of_list;
  uint16_t text = 0;      // where the item's text starts
  uint16_t position = 0;  // on the 0x02 or 0x00 after the text
};

// Reads the item whose leading byte (the list's 0x01 or a separator) is at `position`.
MenuItem next_item(Engine& e, uint16_t position);

// The number of shown items of the list in procedure entry 40.
uint16_t count_menu_items(Engine& e);
// Clears menu_slots slots at menu_table and fills them with the shown items after menu_skip.
void fill_menu_slots(Engine& e);

}  // namespace velmo::engine
