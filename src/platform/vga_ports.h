#pragma once
// The VGA's I/O ports, its register numbers and the bits that have a meaning, written once:
// the device decodes them and the engine's drawing programs them.

#include <cstdint>

namespace velmo::platform::vga {

// ---- ports ----
// The attribute controller's address and data writes, told apart by its flip-flop.
inline constexpr uint16_t attr_port = 0x3C0;
inline constexpr uint16_t attr_read_port = 0x3C1;
inline constexpr uint16_t seq_index_port = 0x3C4;
inline constexpr uint16_t seq_data_port = 0x3C5;
inline constexpr uint16_t pel_mask_port = 0x3C6;
// Written: the DAC's read index; read: whether a read or a write index was set last.
inline constexpr uint16_t dac_read_index_port = 0x3C7;
inline constexpr uint16_t dac_write_index_port = 0x3C8;
inline constexpr uint16_t dac_data_port = 0x3C9;
inline constexpr uint16_t gc_index_port = 0x3CE;
inline constexpr uint16_t gc_data_port = 0x3CF;
inline constexpr uint16_t crtc_index_port = 0x3D4;
inline constexpr uint16_t crtc_data_port = 0x3D5;
// Input status 1; reading it also sets the attribute flip-flop to expect an index.
inline constexpr uint16_t input_status_port = 0x3DA;

// ---- input status 1 ----
inline constexpr uint8_t display_disabled = 0x01;
inline constexpr uint8_t vertical_retrace = 0x08;

// ---- sequencer registers ----
namespace seq {
inline constexpr uint8_t map_mask = 2;  // the planes a CPU write reaches
}  // namespace seq

// ---- graphics controller registers ----
namespace gc {
inline constexpr uint8_t set_reset = 0;
inline constexpr uint8_t enable_set_reset = 1;
inline constexpr uint8_t colour_compare = 2;
inline constexpr uint8_t function = 3;  // data rotate and function select
inline constexpr uint8_t read_map = 4;
inline constexpr uint8_t mode = 5;
inline constexpr uint8_t colour_dont_care = 7;
inline constexpr uint8_t bit_mask = 8;
}  // namespace gc

// Register 3: bits 0 to 2 rotate the CPU byte, bits 3 and 4 select the function.
inline constexpr uint8_t rotate_count = 0x07;
inline constexpr uint8_t function_select = 0x18;
inline constexpr uint8_t function_replace = 0x00;
inline constexpr uint8_t function_and = 0x08;
inline constexpr uint8_t function_or = 0x10;
inline constexpr uint8_t function_xor = 0x18;

// Register 5: bits 0 and 1 the write mode, bit 3 read mode 1 (colour compare).
inline constexpr uint8_t write_mode = 0x03;
inline constexpr uint8_t read_mode_compare = 0x08;

// ---- attribute controller ----
// Index bit 5: the palette registers are given to the display; while it is clear the screen
// shows no picture.
inline constexpr uint8_t palette_address_source = 0x20;
namespace attr {
inline constexpr uint8_t mode_control = 0x10;
inline constexpr uint8_t overscan = 0x11;
inline constexpr uint8_t plane_enable = 0x12;
inline constexpr uint8_t pixel_pan = 0x13;
inline constexpr uint8_t colour_select = 0x14;
}  // namespace attr
// Mode control bit 7: bits 4 and 5 of the DAC index come from the colour select register.
inline constexpr uint8_t mode_control_colour_select_54 = 0x80;

}  // namespace velmo::platform::vga
