#pragma once
// Where the engine keeps everything in the small PC's memory. Scripts address the engine data
// segment directly (bank 0 of the data space), so the documented offsets here are part of the
// script format; the others are this engine's own choice.

#include <array>
#include <cstdint>
#include <string_view>

#include "format/data_space.h"
#include "format/script_header.h"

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
// The archive reader's own memory (resources/archive.h), behind the last plane buffer.
inline constexpr uint16_t archive_reader_segment = 0x7C00;
inline constexpr uint32_t archive_reader_size = 0x2000;  // 8 KiB
static_assert(archive_reader_segment >= first_plane_segment + 10 * 0x7D0);

inline constexpr uint16_t data_bank_size = 45056;
inline constexpr uint16_t music_bank_size = 8192;

// Engine data segment. The script buffer lies below the state block; the places that scripts
// address have their offsets in the format layer.
using format::state_block;
using format::state_block_size;
inline constexpr uint16_t script_buffer_size = format::script_buffer_limit;
static_assert(script_buffer_size == state_block);

namespace sb {
using namespace format::sb;  // the fields are layout's too
}  // namespace sb

// PageTable entries (segment word, then a zero word).
inline constexpr uint16_t page_table_entry(int index) {
  return static_cast<uint16_t>(sb::page_table + 4 * index);
}
inline constexpr uint16_t page_plane_entry(int page, int plane) {
  return static_cast<uint16_t>(sb::page_table + 0x0C + 16 * page + 4 * plane);
}

// Engine variables outside the state block that scripts address.
using namespace format::places;  // the documented offsets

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
// The mouse pointer: shown or not, its shape (16 rows of image, then of mask) and the screen
// bytes under it (per plane 16 rows of 3 bytes).
inline constexpr uint16_t pointer_visible = 0xF600;
inline constexpr uint16_t pointer_image = 0xF602;  // 16 words
inline constexpr uint16_t pointer_mask = 0xF622;   // 16 words
inline constexpr uint16_t pointer_save = 0xF642;   // 4 x 48 bytes
inline constexpr uint16_t pointer_save_plane = 48;
// Glyph drawing: the font pattern, the glyph transformed in 32 rows of 32 pixels, the same rows
// cut to the drawn width, and the four plane segments of the drawing page.
inline constexpr uint16_t font_buffer = 0xF420;  // 32 bytes
inline constexpr uint16_t font_buffer_size = 32;
inline constexpr uint16_t glyph_work = 0xF440;  // 32 rows of 4 bytes
inline constexpr uint16_t glyph_rows = 32;
inline constexpr uint16_t glyph_row_bytes = 4;
inline constexpr uint16_t glyph_packed = 0xF4C0;  // up to 32 rows of up to 4 bytes
inline constexpr uint16_t plane_segs = 0xF540;    // four segment words
// The palette words last programmed into the DAC (where a fade starts), and the stored palette
// as it was before a palette statement filled it.
inline constexpr uint16_t shown_palette = 0xF780;   // 16 words
inline constexpr uint16_t palette_backup = 0xF7A0;  // 16 words

// Script calls and saves (statements/chaining.cpp, resources/saves.cpp): the callers of the
// CALL_SCRIPT calls in progress, innermost last, each its script_name and its proc_table; the
// name of the temporary file a save is written to before it replaces the slot file; and a
// buffer of conventional memory, past the plane buffers, through which a save copies what the
// old slot file held after the block.
inline constexpr uint16_t call_depth = 0xFA00;
inline constexpr uint16_t call_stack = 0xFA02;
inline constexpr int max_call_depth = 8;
inline constexpr uint16_t call_entry_size = cmd_word_size + 2 * proc_count;
inline constexpr uint16_t save_temp_name = 0xFEC8;  // "flag0.tmp", zero-terminated
inline constexpr uint16_t save_temp_name_size = 10;
// Behind the archive reader's memory.
inline constexpr uint16_t save_copy_segment = archive_reader_segment + archive_reader_size / 16;
inline constexpr uint16_t save_copy_size = 0x1000;
static_assert(first_plane_segment + 10 * plane_paragraphs <= save_copy_segment);
static_assert(save_copy_segment + save_copy_size / 16 <= 0xA000, "conventional memory ends");

// Every variable region of the engine data segment. No two may overlap: the check below runs at
// compile time, so a new variable placed over an old one does not build.
struct Region {
  std::string_view name;
  uint16_t offset;
  uint16_t size;
};

inline constexpr std::array regions{
    Region{"script_buffer", 0, script_buffer_size},
    Region{"state_block", state_block, state_block_size},
    Region{"cmd_words", cmd_word1, 3 * cmd_word_size},
    Region{"saved_video_mode", saved_video_mode, 1},
    Region{"saved_shift_display", saved_shift_display, 1},
    Region{"saved_shift_status", saved_shift_status, 2},
    Region{"mouse_status", mouse_status, 2},
    Region{"option_d_flag", option_d_flag, 1},
    Region{"option_he_flag", option_he_flag, 1},
    Region{"archive_switch", archive_switch, 1},
    Region{"saved_int33", saved_int33, 4},
    Region{"ems_frame", ems_frame, 2},
    Region{"ems_handle", ems_handle, 2},
    Region{"saved_int09", saved_int09, 4},
    Region{"saved_intd1", saved_intd1, 4},
    Region{"random_seed", random_seed, 2},
    Region{"hotkey_block", hotkey_block, 4},
    Region{"hotkey_busy", hotkey_busy, 1},
    Region{"fallback_x", fallback_x, 2},
    Region{"fallback_y", fallback_y, 2},
    Region{"file_name_buffer", file_name_buffer, 32},
    Region{"saved_script_name", saved_script_name, 32},
    Region{"ems_error_text", ems_error_text, 12},
    Region{"save_slot_name", save_slot_name, 9},
    Region{"arg_kind", arg_kind, max_args},
    Region{"arg_value", arg_value, 2 * max_args},
    Region{"arg_count", arg_count, 2},
    Region{"number_text", number_text, 12},
    Region{"empty_program", empty_program, 1},
    Region{"menu_slot_table", menu_slot_table, 11 * 4},
    Region{"proc_table", proc_table, 2 * proc_count},
    Region{"saved_proc_table", saved_proc_table, 2 * proc_count},
    Region{"key_state", key_state, 1},
    Region{"anim_slots", anim_slots, anim_slot_count* anim_slot_size},
    Region{"anim_period", anim_period, 2},
    Region{"tick_a", tick_a, 4},
    Region{"tick_b", tick_b, 4},
    Region{"pointer_visible", pointer_visible, 1},
    Region{"pointer_image", pointer_image, 32},
    Region{"pointer_mask", pointer_mask, 32},
    Region{"pointer_save", pointer_save, 4 * pointer_save_plane},
    Region{"font_buffer", font_buffer, font_buffer_size},
    Region{"glyph_work", glyph_work, glyph_rows* glyph_row_bytes},
    Region{"glyph_packed", glyph_packed, glyph_rows* glyph_row_bytes},
    Region{"plane_segs", plane_segs, 8},
    Region{"shown_palette", shown_palette, 32},
    Region{"palette_backup", palette_backup, 32},
    // Script calls and saves.
    Region{"call_depth", call_depth, 1},
    Region{"call_stack", call_stack, max_call_depth* call_entry_size},
    Region{"save_temp_name", save_temp_name, save_temp_name_size},
};

constexpr bool regions_apart() {
  for (size_t i = 0; i < regions.size(); ++i) {
    const uint32_t end = uint32_t{regions[i].offset} + regions[i].size;
    if (end > 0x10000) return false;
    for (size_t j = i + 1; j < regions.size(); ++j) {
      const uint32_t other_end = uint32_t{regions[j].offset} + regions[j].size;
      if (regions[i].offset < other_end && regions[j].offset < end) return false;
    }
  }
  return true;
}
static_assert(regions_apart(), "two variable regions of the engine data segment overlap");

}  // namespace velmo::engine::layout
