#pragma once
// The places of the engine data segment that scripts address: the state block with its fields
// and system words, and the documented engine variables outside it, as data-space offsets in
// bank 0. A script file is loaded at offset 0, below the state block.

#include <cstdint>

namespace velmo::format {

inline constexpr uint16_t state_block = 0xE000;
inline constexpr uint16_t state_block_size = 3072;

// State block fields.
namespace sb {
inline constexpr uint16_t script_name = state_block + 0x000;
inline constexpr uint16_t flags = state_block + 0x020;
inline constexpr uint16_t vars = state_block + 0x220;
inline constexpr uint16_t var_s = state_block + 0x246;
inline constexpr uint16_t system_words = state_block + 0x256;
inline constexpr uint16_t user_area_ptr = state_block + 0x256;
inline constexpr uint16_t image_load_offset = state_block + 0x258;
inline constexpr uint16_t anim_base = state_block + 0x25A;
inline constexpr uint16_t music_data_offset = state_block + 0x25C;
inline constexpr uint16_t song_table_offset = state_block + 0x25E;
inline constexpr uint16_t active_page = state_block + 0x262;
inline constexpr uint16_t bank_select = state_block + 0x264;
inline constexpr uint16_t text_delay = state_block + 0x266;
inline constexpr uint16_t mode_flags = state_block + 0x268;
inline constexpr uint16_t event_mask = state_block + 0x269;
inline constexpr uint16_t pointer_x = state_block + 0x26A;
inline constexpr uint16_t pointer_y = state_block + 0x26C;
inline constexpr uint16_t reload_countdown = state_block + 0x26E;
inline constexpr uint16_t text_left = state_block + 0x270;
inline constexpr uint16_t text_top = state_block + 0x272;
inline constexpr uint16_t text_right = state_block + 0x274;
inline constexpr uint16_t text_bottom = state_block + 0x276;
inline constexpr uint16_t text_x = state_block + 0x278;
inline constexpr uint16_t text_y = state_block + 0x27A;
inline constexpr uint16_t text_colour = state_block + 0x27C;
inline constexpr uint16_t glyph_style = state_block + 0x27E;
inline constexpr uint16_t number_format = state_block + 0x27F;
inline constexpr uint16_t line_height = state_block + 0x280;
inline constexpr uint16_t char_advance = state_block + 0x281;
inline constexpr uint16_t menu_table = state_block + 0x282;
inline constexpr uint16_t menu_skip = state_block + 0x286;
inline constexpr uint16_t menu_slots = state_block + 0x288;
inline constexpr uint16_t menu_count = state_block + 0x28A;
inline constexpr uint16_t menu_running = state_block + 0x28C;
inline constexpr uint16_t origin_offset = state_block + 0x28E;
inline constexpr uint16_t unused_ffff = state_block + 0x290;
inline constexpr uint16_t palette = state_block + 0x294;
inline constexpr uint16_t anim_colour_table = state_block + 0x2B4;
inline constexpr uint16_t page_table = state_block + 0x2C4;
inline constexpr uint16_t slot_archive = state_block + 0x310;
inline constexpr uint16_t image_x = state_block + 0x312;
inline constexpr uint16_t image_y = state_block + 0x314;
inline constexpr uint16_t image_width = state_block + 0x316;
inline constexpr uint16_t image_height = state_block + 0x318;
inline constexpr uint16_t loaded_size = state_block + 0x31A;
inline constexpr uint16_t script_base = state_block + 0x31C;
inline constexpr uint16_t user_area = state_block + 0x31E;
inline constexpr uint16_t tag = state_block + 0xBF9;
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
