#pragma once
// The VGA registers that the engine's drawing routines program: the sequencer's map mask and the
// graphics controller, by port and index, and the two writes that set one of them.

#include <cstdint>

#include "platform/pc.h"

namespace velmo::engine::vga {

inline constexpr uint16_t seq_index_port = 0x3C4;
inline constexpr uint16_t seq_data_port = 0x3C5;
inline constexpr uint8_t seq_map_mask = 2;
inline constexpr uint16_t gc_index_port = 0x3CE;
inline constexpr uint16_t gc_data_port = 0x3CF;
// Input status 1: bit 3 is set while the beam is in the vertical retrace.
inline constexpr uint16_t input_status_port = 0x3DA;
inline constexpr uint8_t vertical_retrace = 0x08;

// Graphics controller registers.
namespace gc {
inline constexpr uint8_t set_reset = 0;
inline constexpr uint8_t enable_set_reset = 1;
inline constexpr uint8_t function = 3;  // data rotate and function select
inline constexpr uint8_t read_map = 4;
inline constexpr uint8_t mode = 5;
inline constexpr uint8_t bit_mask = 8;
}  // namespace gc

// Values of the function select (bits 3 and 4 of register 3).
inline constexpr uint8_t function_replace = 0x00;
inline constexpr uint8_t function_and = 0x08;
inline constexpr uint8_t function_or = 0x10;
inline constexpr uint8_t function_xor = 0x18;

inline void set_gc(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.out8(gc_index_port, index);
  pc.out8(gc_data_port, value);
}

inline void set_map_mask(platform::Pc& pc, uint8_t value) {
  pc.out8(seq_index_port, seq_map_mask);
  pc.out8(seq_data_port, value);
}

}  // namespace velmo::engine::vga
