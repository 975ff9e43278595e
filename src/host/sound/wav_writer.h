#pragma once
// The music as a WAV file: 16-bit PCM, two channels, at the synthesizer's sample rate.

#include <cstdint>
#include <span>
#include <vector>

namespace velmo::host::sound {

// The whole file: the RIFF header, then the frames (left, right, ...) in little-endian order.
std::vector<uint8_t> wav_bytes(std::span<const int16_t> stereo, int rate);

}  // namespace velmo::host::sound
