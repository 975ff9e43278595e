#include "support/wav_rms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmo::test {

double wav_rms(const std::vector<uint8_t>& wav, double from, double to) {
  const auto first = static_cast<size_t>(from * 44100) * 2;
  const auto last = std::min(static_cast<size_t>(to * 44100) * 2, (wav.size() - 44) / 2);
  double sum = 0;
  for (size_t i = first; i < last; ++i) {
    int16_t v = 0;
    std::memcpy(&v, wav.data() + 44 + 2 * i, 2);
    sum += static_cast<double>(v) * v;
  }
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

}  // namespace velmo::test
