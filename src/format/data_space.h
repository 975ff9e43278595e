#pragma once
// The places of the engine data segment that scripts address: the fields of the state block
// (state_block.h) and its system words, and the documented engine variables outside it, as
// data-space offsets in bank 0. A script file is loaded at offset 0, below the state block.

#include <cstdint>

#include "format/state_block.h"

namespace velmo::format {

// State block fields, at their data-space offsets.
namespace sb {
inline constexpr uint16_t script_name = state::at("script_name");
inline constexpr uint16_t flags = state::at("flags");
inline constexpr uint16_t vars = state::at("vars");
inline constexpr uint16_t var_s = state::at("vars") + 2 * ('S' - '@');
inline constexpr uint16_t system_words = state_block + state::system_words_offset;
inline constexpr uint16_t user_area_ptr = state::at("user_area_ptr");
inline constexpr uint16_t image_load_offset = state::at("image_load_offset");
inline constexpr uint16_t anim_base = state::at("anim_base");
inline constexpr uint16_t music_data_offset = state::at("music_data_offset");
inline constexpr uint16_t song_table_offset = state::at("song_table_offset");
inline constexpr uint16_t active_page = state::at("active_page");
inline constexpr uint16_t bank_select = state::at("bank_select");
inline constexpr uint16_t text_delay = state::at("text_delay");
inline constexpr uint16_t mode_flags = state::at("mode_flags");
inline constexpr uint16_t event_mask = state::at("event_mask");
inline constexpr uint16_t pointer_x = state::at("pointer_x");
inline constexpr uint16_t pointer_y = state::at("pointer_y");
inline constexpr uint16_t reload_countdown = state::at("reload_countdown");
inline constexpr uint16_t text_left = state::at("text_left");
inline constexpr uint16_t text_top = state::at("text_top");
inline constexpr uint16_t text_right = state::at("text_right");
inline constexpr uint16_t text_bottom = state::at("text_bottom");
inline constexpr uint16_t text_x = state::at("text_x");
inline constexpr uint16_t text_y = state::at("text_y");
inline constexpr uint16_t text_colour = state::at("text_colour");
inline constexpr uint16_t glyph_style = state::at("glyph_style");
inline constexpr uint16_t number_format = state::at("number_format");
inline constexpr uint16_t line_height = state::at("line_height");
inline constexpr uint16_t char_advance = state::at("char_advance");
inline constexpr uint16_t menu_table = state::at("menu_table");
inline constexpr uint16_t menu_skip = state::at("menu_skip");
inline constexpr uint16_t menu_slots = state::at("menu_slots");
inline constexpr uint16_t menu_count = state::at("menu_count");
inline constexpr uint16_t menu_running = state::at("menu_running");
inline constexpr uint16_t origin_offset = state::at("origin_offset");
inline constexpr uint16_t unused_ffff = state::at("unused_ffff");
inline constexpr uint16_t palette = state::at("palette");
inline constexpr uint16_t anim_colour_table = state::at("anim_colour_table");
inline constexpr uint16_t page_table = state::at("page_table");
inline constexpr uint16_t slot_archive = state::at("slot_archive");
inline constexpr uint16_t image_x = state::at("image_x");
inline constexpr uint16_t image_y = state::at("image_y");
inline constexpr uint16_t image_width = state::at("image_width");
inline constexpr uint16_t image_height = state::at("image_height");
inline constexpr uint16_t loaded_size = state::at("loaded_size");
inline constexpr uint16_t script_base = state::at("script_base");
inline constexpr uint16_t user_area = state::at("user_area");
inline constexpr uint16_t tag = state::at("tag");
}  // namespace sb

// System word k is the word at sb::system_words + 2k; LET names it by 5Bh + k.
inline constexpr int system_word_count = 100;

// Documented engine variables outside the state block.
namespace places {
inline constexpr uint16_t option_d_flag = 0xEC67;
inline constexpr uint16_t option_he_flag = 0xEC68;
inline constexpr uint16_t archive_switch = 0xEC69;
inline constexpr uint16_t file_name_buffer = 0xECA8;  // 32 bytes
inline constexpr uint16_t save_slot_name = 0xED08;
inline constexpr uint16_t menu_slot_table = 0xED78;  // 11 slots of 4 bytes
inline constexpr uint16_t proc_table = 0xEDA4;       // 60 words
inline constexpr int proc_count = 60;
inline constexpr uint16_t key_state = 0xEE9B;
inline constexpr uint16_t anim_period = 0xF3D4;
inline constexpr uint16_t tick_a = 0xF410;  // 32 bits
inline constexpr uint16_t tick_b = 0xF414;  // 32 bits
}  // namespace places

// The bits of mode_flags, the engine options that scripts set.
namespace mode_flag {
inline constexpr uint8_t keep_palette = 0x01;    // an image load leaves the palette alone
inline constexpr uint8_t animations_off = 0x02;  // the animation slots do not step
inline constexpr uint8_t hotkeys_off = 0x04;     // no hot-key block runs
inline constexpr uint8_t raw_text = 0x08;        // 80h and up are lead bytes, not dictionary codes
inline constexpr uint8_t fill_for_good = 0x10;   // a palette statement's fill replaces the palette
inline constexpr uint8_t script_own = 0x60;      // the script's own; kept by a state load
}  // namespace mode_flag

}  // namespace velmo::format
