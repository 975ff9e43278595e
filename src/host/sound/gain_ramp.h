#pragma once
// The player's volume and mute over the synthesizer's sound. A change of gain, the start
// included, glides over a few milliseconds: a jump in the middle of a wave clicks.

#include <cstdint>
#include <span>

namespace velmo::host::sound {

class GainRamp {
 public:
  // The glide of a full change, in frames (10 ms at 44.1 kHz).
  static constexpr int ramp_frames = 441;

  // The gain starts at 0 and glides to `target` from the first frame on.
  explicit GainRamp(double target) : target_(target) {}

  void set_target(double target) { target_ = target; }
  double target() const { return target_; }
  // The gain has reached its target.
  bool settled() const { return gain_ == target_; }

  // Scales the frames (left, right, ...) in place, gliding towards the target.
  void apply(std::span<int16_t> stereo);

 private:
  double target_;
  double gain_ = 0.0;
};

}  // namespace velmo::host::sound
