#include "host/sdl/sdl_audio.h"

#include <SDL.h>

#include <chrono>
#include <span>
#include <string>
#include <thread>

#include "host/sound/fluid_synthesizer.h"

namespace velmo::host::sdl {

SdlAudio::SdlAudio(const sound::SoundOptions& options, std::ostream& diagnostics)
    : volume_(options.volume / 100.0), muted_(options.mute) {
  std::string error;
  synth_ = sound::open_fluid_synthesizer({.soundfont = options.soundfont, .threads = false}, error);
  if (!synth_) {
    diagnostics << "velmo: no music: " << error << "; the game plays silent\n";
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    diagnostics << "velmo: no music: no audio (" << SDL_GetError() << "); the game plays silent\n";
    synth_.reset();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = sound::sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;  // 23 ms: late enough never to starve, soon enough to follow the game
  want.callback = &SdlAudio::fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    diagnostics << "velmo: no music: no audio device (" << SDL_GetError()
                << "); the game plays silent\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    synth_.reset();
    return;
  }
  gain_.set_target(muted_ ? 0.0 : volume_);
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ == 0) return;
  {
    const std::lock_guard lock(mutex_);
    gain_.set_target(0.0);
  }
  // The glide, then the device's buffer, which still holds sound.
  for (int i = 0; i < 20; ++i) {
    {
      const std::lock_guard lock(mutex_);
      if (gain_.settled()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::post(const sound::SynthMessage& message) {
  if (device_ != 0) pending_.push_back(message);
}

void SdlAudio::ticked() {
  if (pending_.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    for (const sound::SynthMessage& m : pending_) synth_->apply(m);
  }
  pending_.clear();
}

void SdlAudio::toggle_mute() {
  muted_ = !muted_;
  const std::lock_guard lock(mutex_);
  gain_.set_target(muted_ ? 0.0 : volume_);
}

void SdlAudio::fill(void* self, unsigned char* stream, int length) {
  auto& audio = *static_cast<SdlAudio*>(self);
  // SDL hands out the buffer as bytes; it was asked for 16-bit samples, which it is aligned for.
  const std::span<int16_t> out(reinterpret_cast<int16_t*>(stream),  // NOLINT
                               static_cast<size_t>(length) / sizeof(int16_t));
  const std::lock_guard lock(audio.mutex_);
  audio.synth_->render(out);
  audio.gain_.apply(out);
}

}  // namespace velmo::host::sdl
