#pragma once
// Where the engine keeps everything in the small PC's memory. Scripts address the engine data
// segment directly (bank 0 of the data space), so the documented offsets here are part of the
// script format; the others are this engine's own choice.

#include <cstdint>

namespace velmo::engine::layout {

// Segments of conventional memory.
inline constexpr uint16_t engine_code_segment = 0x0E00;  // the engine's interrupt handlers
inline constexpr uint16_t data_segment = 0x1000;         // bank 0: script buffer, state block
inline constexpr uint16_t data_bank_segment = 0x2000;    // bank 1, 45,056 bytes
inline constexpr uint16_t music_bank_segment = 0x2B00;   // bank 2, 8,192 bytes
// The ten conventional plane buffers follow the music bank, as the old memory map had them, so
// music offsets of 8,192 and more reach into them.
inline constexpr uint16_t first_plane_segment = 0x2D00;
inline constexpr uint16_t plane_paragraphs = 0x7D0;  // 32,000 bytes
inline constexpr uint16_t plane_bytes = 32000;
inline constexpr uint16_t screen_page_segment = 0xA0C8;  // A000h plus screen row 40

inline constexpr uint16_t data_bank_size = 45056;
inline constexpr uint16_t music_bank_size = 8192;

// Engine data segment.
inline constexpr uint16_t script_buffer_size = 0xE000;
inline constexpr uint16_t state_block = 0xE000;
inline constexpr uint16_t state_block_size = 3072;

// State block fields, as data-space offsets.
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

// PageTable entries (segment word, then a zero word).
inline constexpr uint16_t page_table_entry(int index) {
  return static_cast<uint16_t>(sb::page_table + 4 * index);
}
inline constexpr uint16_t page_plane_entry(int page, int plane) {
  return static_cast<uint16_t>(sb::page_table + 0x0C + 16 * page + 4 * plane);
}

// Engine variables outside the state block. Offsets documented for scripts first.
inline constexpr uint16_t option_d_flag = 0xEC67;
inline constexpr uint16_t option_he_flag = 0xEC68;
inline constexpr uint16_t archive_switch = 0xEC69;
inline constexpr uint16_t file_name_buffer = 0xECA8;
inline constexpr uint16_t save_slot_name = 0xED08;
inline constexpr uint16_t menu_slot_table = 0xED78;  // 11 slots of 4 bytes
inline constexpr uint16_t proc_table = 0xEDA4;       // 60 words
inline constexpr int proc_count = 60;
inline constexpr uint16_t key_state = 0xEE9B;
inline constexpr uint16_t anim_period = 0xF3D4;
inline constexpr uint16_t tick_a = 0xF410;
inline constexpr uint16_t tick_b = 0xF414;

// The engine's own variables, at offsets of its choosing.
inline constexpr uint16_t cmd_word1 = 0xEC00;  // three fields of 32 bytes
inline constexpr uint16_t cmd_word_size = 32;
inline constexpr uint16_t saved_video_mode = 0xEC60;
inline constexpr uint16_t saved_shift_display = 0xEC61;
inline constexpr uint16_t saved_shift_status = 0xEC62;
inline constexpr uint16_t mouse_status = 0xEC64;
inline constexpr uint16_t saved_int33 = 0xEC6A;  // offset, segment
inline constexpr uint16_t ems_frame = 0xEC6E;
inline constexpr uint16_t ems_handle = 0xEC70;
inline constexpr uint16_t saved_int09 = 0xEC72;
inline constexpr uint16_t saved_intd1 = 0xEC76;
inline constexpr uint16_t random_seed = 0xEC7A;
inline constexpr uint16_t hotkey_block = 0xEC7C;  // two words
inline constexpr uint16_t hotkey_busy = 0xEC80;
inline constexpr uint16_t fallback_x = 0xEC82;  // the position that mouse_fallback keeps
inline constexpr uint16_t fallback_y = 0xEC84;
inline constexpr uint16_t saved_script_name = 0xECC8;  // 32 bytes
inline constexpr uint16_t ems_error_text = 0xECE8;     // "EMS error\r\n$"
inline constexpr uint16_t arg_kind = 0xED12;           // 15 bytes
inline constexpr uint16_t arg_value = 0xED22;          // 15 words
inline constexpr uint16_t arg_count = 0xED40;
inline constexpr int max_args = 15;
inline constexpr uint16_t number_text = 0xED42;  // 12 bytes
inline constexpr uint16_t empty_program = 0xED4E;
inline constexpr uint16_t saved_proc_table = 0xEE1C;  // 60 words
inline constexpr uint16_t anim_slots = 0xEEA0;        // 10 slots of 16 bytes
inline constexpr uint16_t anim_slot_size = 16;
inline constexpr int anim_slot_count = 10;

}  // namespace velmo::engine::layout
