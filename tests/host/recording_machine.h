#pragma once
// A machine for the host tests that writes down every wire its host pulls, in one log, so that
// the order of ticks and input shows.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "host/host.h"

namespace velmo::host {

using Log = std::vector<std::string>;

// Writes down every wire the host pulls, in one log with the dumps, so order shows.
class RecordingMachine : public Machine {
 public:
  explicit RecordingMachine(Log& log) : log_(log) {}
  void key_byte(uint8_t byte) override {
    char text[16];
    std::snprintf(text, sizeof text, "key %02X", byte);
    log_.push_back(text);
  }
  void mouse_position(int x, int y) override {
    log_.push_back("mouse " + std::to_string(x) + "," + std::to_string(y));
  }
  void mouse_button(MouseButton button, bool down) override {
    log_.push_back(std::string(button == MouseButton::left ? "left" : "right") +
                   (down ? " down" : " up"));
  }
  void tick() override { log_.push_back("tick"); }
  void render(Frame& /*frame*/) override { log_.push_back("render"); }
  uint64_t picture_changes() const override { return 0; }
  uint8_t video_mode() override { return 0x12; }
  bool font_pattern(uint16_t, int, int, std::span<uint8_t>) override { return false; }

 private:
  Log& log_;
};

}  // namespace velmo::host
