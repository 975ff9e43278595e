#pragma once
// The state block: the 3,072 bytes that scripts address at E000h and that a save file holds
// verbatim. Every byte belongs to exactly one field of this table, in block order; the
// data-space offsets of `sb` (data_space.h) are taken from it by name.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace velmo::format {

inline constexpr uint16_t state_block = 0xE000;
inline constexpr uint16_t state_block_size = 3072;

// How a field's bytes read. All words are little-endian.
enum class FieldKind : uint8_t {
  text,        // characters, up to the first zero byte
  flags,       // four-bit flags, two a byte, the even one in the low nibble
  vars,        // the 27 script variables @, A to Z, one word each
  byte,        // one byte
  word,        // one word
  bytes,       // bytes with no further structure
  colours,     // 0GRB palette words: bits 8-11 green, 4-7 red, 0-3 blue
  page_table,  // entries of a segment word and a word that is always 0
};

struct StateField {
  std::string_view name;
  uint16_t offset;  // from the start of the block
  uint16_t size;    // in bytes
  FieldKind kind;
};

namespace state {

using K = FieldKind;

// The unused_ fields are bytes the engine never reads; they are saved like the rest.
inline constexpr std::array fields{
    StateField{"script_name", 0x000, 32, K::text},
    StateField{"flags", 0x020, 512, K::flags},
    StateField{"vars", 0x220, 54, K::vars},
    StateField{"user_area_ptr", 0x256, 2, K::word},
    StateField{"image_load_offset", 0x258, 2, K::word},
    StateField{"anim_base", 0x25A, 2, K::word},
    StateField{"music_data_offset", 0x25C, 2, K::word},
    StateField{"song_table_offset", 0x25E, 2, K::word},
    StateField{"unused_260", 0x260, 2, K::word},
    StateField{"active_page", 0x262, 2, K::word},
    StateField{"bank_select", 0x264, 2, K::word},
    StateField{"text_delay", 0x266, 2, K::word},
    StateField{"mode_flags", 0x268, 1, K::byte},
    StateField{"event_mask", 0x269, 1, K::byte},
    StateField{"pointer_x", 0x26A, 2, K::word},
    StateField{"pointer_y", 0x26C, 2, K::word},
    StateField{"reload_countdown", 0x26E, 2, K::word},
    StateField{"text_left", 0x270, 2, K::word},
    StateField{"text_top", 0x272, 2, K::word},
    StateField{"text_right", 0x274, 2, K::word},
    StateField{"text_bottom", 0x276, 2, K::word},
    StateField{"text_x", 0x278, 2, K::word},
    StateField{"text_y", 0x27A, 2, K::word},
    StateField{"text_colour", 0x27C, 2, K::word},
    StateField{"glyph_style", 0x27E, 1, K::byte},
    StateField{"number_format", 0x27F, 1, K::byte},
    StateField{"line_height", 0x280, 1, K::byte},
    StateField{"char_advance", 0x281, 1, K::byte},
    StateField{"menu_table", 0x282, 2, K::word},
    StateField{"unused_284", 0x284, 2, K::word},
    StateField{"menu_skip", 0x286, 2, K::word},
    StateField{"menu_slots", 0x288, 2, K::word},
    StateField{"menu_count", 0x28A, 2, K::word},
    StateField{"menu_running", 0x28C, 2, K::word},
    StateField{"origin_offset", 0x28E, 2, K::word},
    StateField{"unused_ffff", 0x290, 4, K::bytes},
    StateField{"palette", 0x294, 32, K::colours},
    StateField{"anim_colour_table", 0x2B4, 16, K::colours},
    StateField{"page_table", 0x2C4, 76, K::page_table},
    StateField{"slot_archive", 0x310, 2, K::bytes},
    StateField{"image_x", 0x312, 2, K::word},
    StateField{"image_y", 0x314, 2, K::word},
    StateField{"image_width", 0x316, 2, K::word},
    StateField{"image_height", 0x318, 2, K::word},
    StateField{"loaded_size", 0x31A, 2, K::word},
    StateField{"script_base", 0x31C, 2, K::word},
    StateField{"user_area", 0x31E, 2267, K::bytes},
    StateField{"tag", 0xBF9, 7, K::text},
};

// The fields follow one another without a gap or an overlap and end with the block, so every
// byte of a save file is shown and compared as part of exactly one field.
constexpr bool fields_tile_the_block() {
  unsigned next = 0;
  for (const StateField& f : fields) {
    if (f.offset != next || f.size == 0) return false;
    next += f.size;
  }
  return next == state_block_size;
}
static_assert(fields_tile_the_block());

// The field called `name`; an unknown name does not compile where a constant is needed.
constexpr const StateField& field(std::string_view name) {
  for (const StateField& f : fields) {
    if (f.name == name) return f;
  }
  throw std::out_of_range("no state block field of that name");
}

// The data-space offset of the field called `name`.
constexpr uint16_t at(std::string_view name) {
  return static_cast<uint16_t>(state_block + field(name).offset);
}

// What the fields hold, in numbers a reader of the block needs.
inline constexpr int flag_count = field("flags").size * 2;
inline constexpr int var_count = field("vars").size / 2;
inline constexpr uint16_t system_words_offset = field("user_area_ptr").offset;
inline constexpr int page_table_entry_size = 4;
static_assert(var_count == 27);
static_assert(field("page_table").size % page_table_entry_size == 0);

// The script's name of variable v (0 for @, 1 to 26 for A to Z).
constexpr char var_name(int v) {
  return static_cast<char>('@' + v);
}

}  // namespace state

}  // namespace velmo::format
