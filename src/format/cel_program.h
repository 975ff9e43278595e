#pragma once
// Animation data: the block that anim_base points at. It holds N, N offsets of cel programs
// (relative to the block), a table of 33-byte cel descriptors, and the programs: byte code that
// draws cels, waits and loops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo::format {

// ---- the block ----

inline constexpr size_t anim_program_count_offset = 0;  // one byte
inline constexpr size_t anim_program_offsets = 1;       // N little-endian words
inline constexpr size_t cel_descriptor_size = 33;

// Offset of descriptor k from the start of a block of n programs.
inline constexpr size_t cel_descriptor_offset(size_t n, size_t k) {
  return anim_program_offsets + 2 * n + cel_descriptor_size * k;
}

// ---- cel programs ----

enum class CelCommand : uint8_t {
  yield = 0x01,
  delay = 0x02,  // one operand byte
  restart = 0x03,
  end = 0x04,     // so is end_alt
  loop_a = 0x05,  // one operand byte
  next_a = 0x06,
  loop_b = 0x07,  // one operand byte
  next_b = 0x08,
};
inline constexpr uint8_t cel_end_alt = 0xFF;
// Every other byte b draws descriptor (b - 14h) mod 256.
inline constexpr uint8_t cel_draw_base = 0x14;

struct CelCommandInfo {
  std::string_view name;
  CelCommand command;
  bool operand;
};

inline constexpr std::array<CelCommandInfo, 8> cel_commands{{
    {"YIELD", CelCommand::yield, false},
    {"DELAY", CelCommand::delay, true},
    {"RESTART", CelCommand::restart, false},
    {"END", CelCommand::end, false},
    {"LOOP_A", CelCommand::loop_a, true},
    {"NEXT_A", CelCommand::next_a, false},
    {"LOOP_B", CelCommand::loop_b, true},
    {"NEXT_B", CelCommand::next_b, false},
}};

inline constexpr uint8_t cel_draw_byte(uint8_t descriptor) {
  return static_cast<uint8_t>(cel_draw_base + descriptor);
}
inline constexpr uint8_t cel_drawn_descriptor(uint8_t b) {
  return static_cast<uint8_t>(b - cel_draw_base);
}

// ---- cel descriptors ----

// Byte 0 holds the kind in its high nibble; the low nibble holds page bits or a palette index.
enum class CelKind : uint8_t {
  copy = 1,
  keyed = 2,
  swap = 3,
  colour = 4,  // one palette entry
  composite = 5,
  erase = 6,
  palette = 8,  // the whole palette
};
inline constexpr int cel_kind_shift = 4;
inline constexpr uint8_t cel_kind_of(uint8_t byte0) {
  return static_cast<uint8_t>(byte0 >> cel_kind_shift);
}

// How a field is held: a bit of byte 0 (a page), the low nibble of byte 0, a byte or a
// little-endian word at an offset, or sixteen words from an offset.
enum class FieldForm : uint8_t { page_bit, nibble, byte, word, words16 };

struct DescriptorField {
  std::string_view name;
  FieldForm form;
  uint8_t at;  // the bit for page_bit, else the offset
};

struct CelKindLayout {
  std::string_view name;
  CelKind kind;
  std::array<DescriptorField, 11> fields;
  size_t count;
};

namespace cel_field {
// Rectangle kinds (copy, keyed, swap, erase).
inline constexpr uint8_t destination_page_bit = 0;
inline constexpr uint8_t source_page_bit = 1;
inline constexpr uint8_t x1 = 1;
inline constexpr uint8_t y1 = 2;
inline constexpr uint8_t x2 = 4;
inline constexpr uint8_t y2 = 5;
inline constexpr uint8_t to_x = 7;
inline constexpr uint8_t to_y = 8;
// Composite: the sprite's corners at x1..y2, then the background's and the destination's corner.
inline constexpr uint8_t background_page_bit = 0;
inline constexpr uint8_t sprite_page_bit = 1;
inline constexpr uint8_t composite_destination_page_bit = 2;
inline constexpr uint8_t background_x = 7;
inline constexpr uint8_t background_y = 8;
inline constexpr uint8_t composite_to_x = 10;
inline constexpr uint8_t composite_to_y = 11;
// Colour: the index in the low nibble of byte 0, the 0GRB word at 1. Palette: 16 words at 1.
inline constexpr uint8_t colour_value = 1;
inline constexpr uint8_t palette_colours = 1;
}  // namespace cel_field

namespace detail {
constexpr DescriptorField page(std::string_view n, uint8_t bit) {
  return {n, FieldForm::page_bit, bit};
}
constexpr DescriptorField byte_at(std::string_view n, uint8_t at) {
  return {n, FieldForm::byte, at};
}
constexpr DescriptorField word_at(std::string_view n, uint8_t at) {
  return {n, FieldForm::word, at};
}
constexpr CelKindLayout rectangle_kind(std::string_view name, CelKind kind) {
  namespace f = cel_field;
  return {name,
          kind,
          {page("dst", f::destination_page_bit), page("src", f::source_page_bit),
           byte_at("x1", f::x1), word_at("y1", f::y1), byte_at("x2", f::x2), word_at("y2", f::y2),
           byte_at("to_x", f::to_x), word_at("to_y", f::to_y)},
          8};
}
}  // namespace detail

// The descriptor kinds with the source names of their fields.
inline constexpr std::array<CelKindLayout, 7> cel_kinds{{
    detail::rectangle_kind("copy", CelKind::copy),
    detail::rectangle_kind("keyed", CelKind::keyed),
    detail::rectangle_kind("swap", CelKind::swap),
    detail::rectangle_kind("erase", CelKind::erase),
    {"composite",
     CelKind::composite,
     {detail::page("bg", cel_field::background_page_bit),
      detail::page("sprite", cel_field::sprite_page_bit),
      detail::page("dst", cel_field::composite_destination_page_bit),
      detail::byte_at("x1", cel_field::x1), detail::word_at("y1", cel_field::y1),
      detail::byte_at("x2", cel_field::x2), detail::word_at("y2", cel_field::y2),
      detail::byte_at("bg_x", cel_field::background_x),
      detail::word_at("bg_y", cel_field::background_y),
      detail::byte_at("to_x", cel_field::composite_to_x),
      detail::word_at("to_y", cel_field::composite_to_y)},
     11},
    {"colour",
     CelKind::colour,
     {DescriptorField{"index", FieldForm::nibble, 0},
      detail::word_at("value", cel_field::colour_value)},
     2},
    {"palette",
     CelKind::palette,
     {DescriptorField{"colours", FieldForm::words16, cel_field::palette_colours}},
     1},
}};

}  // namespace velmo::format
