#pragma once
// The keyboard controller as the engine sees it: scan code set 1 bytes arrive one at a time in
// its output buffer (port 60h) and each raises IRQ 1, that is INT 09h. Reading port 60h does
// not consume the byte: the installed handler and the BIOS handler it chains to both read it.
// Status (port 64h) bit 0 is set while a byte waits that no one has read yet.

#include <cstdint>
#include <deque>

#include "platform/io_bus.h"
#include "platform/part.h"

namespace velmo::platform {

class KeyboardController : public PortDevice {
 public:
  KeyboardController() = default;
  // Its address is registered with the I/O bus.
  KeyboardController(const KeyboardController&) = delete;
  KeyboardController& operator=(const KeyboardController&) = delete;
  KeyboardController(KeyboardController&&) = delete;
  KeyboardController& operator=(KeyboardController&&) = delete;
  void attach(IoBus& io);
  // The bytes queued and the output buffer.
  void keep_start_state() { kept_ = {queue_, output_, output_full_}; }
  void restart() {
    queue_ = kept_.queue;
    output_ = kept_.output;
    output_full_ = kept_.output_full;
  }
  void write_state(StateWriter& out) const;
  void read_state(StateReader& in);

  // A byte from the keyboard; it waits in the controller's queue until it can be delivered.
  void receive(uint8_t byte) { queue_.push_back(byte); }
  bool has_pending() const { return !queue_.empty(); }
  // Moves the next queued byte into the output buffer; the caller then raises IRQ 1.
  void latch_next();

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;

 private:
  std::deque<uint8_t> queue_;
  uint8_t output_ = 0;
  bool output_full_ = false;
  struct Kept {
    std::deque<uint8_t> queue;
    uint8_t output = 0;
    bool output_full = false;
  };
  Kept kept_;
};

}  // namespace velmo::platform
