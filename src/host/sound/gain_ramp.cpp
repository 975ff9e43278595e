#include "host/sound/gain_ramp.h"

#include <algorithm>
#include <cmath>

namespace velmo::host::sound {

void GainRamp::apply(std::span<int16_t> stereo) {
  constexpr double step = 1.0 / ramp_frames;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    if (gain_ < target_) gain_ = std::min(target_, gain_ + step);
    if (gain_ > target_) gain_ = std::max(target_, gain_ - step);
    for (size_t c = i; c < i + 2; ++c) {
      stereo[c] = static_cast<int16_t>(std::lround(stereo[c] * gain_));
    }
  }
}

}  // namespace velmo::host::sound
