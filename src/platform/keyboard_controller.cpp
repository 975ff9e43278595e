#include "platform/keyboard_controller.h"

namespace velmo::platform {

namespace {
constexpr uint16_t data_port = 0x60;
constexpr uint16_t status_port = 0x64;
constexpr uint8_t status_output_full = 0x01;
}  // namespace

void KeyboardController::attach(IoBus& io) {
  io.attach(data_port, data_port, this);
  io.attach(status_port, status_port, this);
}

void KeyboardController::write_state(StateWriter& out) const {
  out.put(static_cast<uint32_t>(queue_.size()));
  for (uint8_t b : queue_) out.put(b);
  out.put(output_);
  out.put(output_full_);
}

void KeyboardController::read_state(StateReader& in) {
  queue_.resize(in.get_count(1));
  for (uint8_t& b : queue_) in.get(b);
  in.get(output_);
  in.get(output_full_);
}

void KeyboardController::latch_next() {
  if (queue_.empty()) return;
  output_ = queue_.front();
  queue_.pop_front();
  output_full_ = true;
}

uint8_t KeyboardController::port_in(uint16_t port) {
  if (port == data_port) {
    // The byte stays in the buffer: every handler of the chain reads the same one.
    output_full_ = false;
    return output_;
  }
  return output_full_ ? status_output_full : 0;
}

// The engine sends the controller no commands; what it writes is of no consequence.
void KeyboardController::port_out(uint16_t, uint8_t) {}

}  // namespace velmo::platform
