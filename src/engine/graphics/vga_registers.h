#pragma once
// The two register writes of the engine's drawing routines, on the ports, registers and bits
// that platform/vga_ports.h names for the device and the engine alike.

#include <cstdint>

#include "platform/pc.h"
#include "platform/vga_ports.h"

namespace velmo::engine::vga {

using namespace platform::vga;

inline void set_gc(platform::Pc& pc, uint8_t index, uint8_t value) {
  pc.out8(gc_index_port, index);
  pc.out8(gc_data_port, value);
}

inline void set_map_mask(platform::Pc& pc, uint8_t value) {
  pc.out8(seq_index_port, seq::map_mask);
  pc.out8(seq_data_port, value);
}

}  // namespace velmo::engine::vga
