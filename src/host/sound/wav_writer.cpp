#include "host/sound/wav_writer.h"

#include <string_view>

namespace velmo::host::sound {

namespace {

void put_text(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> wav_bytes(std::span<const int16_t> stereo, int rate) {
  constexpr uint32_t channels = 2;
  constexpr uint32_t bytes_per_sample = 2;
  const auto data_size = static_cast<uint32_t>(stereo.size() * bytes_per_sample);
  std::vector<uint8_t> out;
  out.reserve(44 + data_size);
  put_text(out, "RIFF");
  put_le(out, 36 + data_size, 4);
  put_text(out, "WAVEfmt ");
  put_le(out, 16, 4);  // the size of the format chunk
  put_le(out, 1, 2);   // PCM
  put_le(out, channels, 2);
  put_le(out, static_cast<uint32_t>(rate), 4);
  put_le(out, static_cast<uint32_t>(rate) * channels * bytes_per_sample, 4);
  put_le(out, channels * bytes_per_sample, 2);
  put_le(out, bytes_per_sample * 8, 2);
  put_text(out, "data");
  put_le(out, data_size, 4);
  for (const int16_t s : stereo) put_le(out, static_cast<uint16_t>(s), 2);
  return out;
}

}  // namespace velmo::host::sound
