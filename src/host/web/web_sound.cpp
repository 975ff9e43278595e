#include "host/web/web_sound.h"

#include <emscripten.h>

#include <cstdint>

namespace velmo::host::web {

namespace {

// Three bytes a message; the page's synthesizer takes them as they are (velmoSound.play).
EM_JS(void, velmo_web_music, (const uint8_t* bytes, int count), {
  if (typeof velmoSound != 'undefined') velmoSound.play(HEAPU8.slice(bytes, bytes + 3 * count));
});

}  // namespace

void WebSound::ticked() {
  if (pending_.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(3 * pending_.size());
  for (const sound::SynthMessage& m : pending_) {
    bytes.insert(bytes.end(), {m.status, m.data1, m.data2});
  }
  pending_.clear();
  velmo_web_music(bytes.data(), static_cast<int>(bytes.size() / 3));
}

}  // namespace velmo::host::web
