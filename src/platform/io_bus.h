#pragma once
// The I/O port space as far as the engine uses it (ports 0 to 3FFh). A port no device claims
// reads FFh and ignores writes, as on an ISA bus with nothing answering.

#include <array>
#include <cstdint>

#include "platform/part.h"

namespace velmo::platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t port_in(uint16_t port) = 0;
  virtual void port_out(uint16_t port, uint8_t value) = 0;
};

class IoBus {
 public:
  static constexpr uint16_t port_count = 0x400;

  void attach(uint16_t first, uint16_t last, PortDevice* device) {
    for (uint32_t p = first; p <= last && p < port_count; ++p) devices_[p] = device;
  }
  // The ports are claimed once, at start, and hold no state: nothing to keep or bring back.
  void keep_start_state() {}
  void restart() {}
  void write_state(StateWriter&) const {}
  void read_state(StateReader&) {}

  uint8_t in8(uint16_t port) {
    PortDevice* d = port < port_count ? devices_[port] : nullptr;
    return d != nullptr ? d->port_in(port) : 0xFF;
  }
  void out8(uint16_t port, uint8_t value) {
    PortDevice* d = port < port_count ? devices_[port] : nullptr;
    if (d != nullptr) d->port_out(port, value);
  }
  // A 16-bit OUT writes the low byte to the port and the high byte to the next one: the usual
  // way of setting an index register and its data register in one instruction.
  void out16(uint16_t port, uint16_t value) {
    out8(port, static_cast<uint8_t>(value));
    out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  }

 private:
  std::array<PortDevice*, port_count> devices_{};
};

}  // namespace velmo::platform
