// The loudness of a stretch of a WAV file as velmo writes them (a 44-byte header, then 16-bit
// stereo frames at 44,100 Hz).
#pragma once

#include <cstdint>
#include <vector>

namespace velmo::test {

// The root mean square of the samples from second `from` to second `to` (cut at the file's
// end); 0 for an empty stretch.
double wav_rms(const std::vector<uint8_t>& wav, double from, double to);

}  // namespace velmo::test
