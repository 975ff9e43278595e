#pragma once
// The window's sound: the music's synthesizer played through SDL's audio device. The messages
// of a tick reach the synthesizer at that tick of the game's clock; the device's thread renders
// what it has, through the player's volume. Without a SoundFont or an audio device the game
// plays silent, and says so once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "host/host.h"
#include "host/sound/gain_ramp.h"
#include "host/sound/sound_options.h"
#include "host/sound/synthesizer.h"

namespace velmo::host::sdl {

class SdlAudio final : public TickObserver {
 public:
  SdlAudio(const sound::SoundOptions& options, std::ostream& diagnostics);
  // Glides to silence before the device closes, so that the end does not click.
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  SdlAudio(SdlAudio&&) = delete;
  SdlAudio& operator=(SdlAudio&&) = delete;

  // A message of the driver, for the coming tick.
  void post(const sound::SynthMessage& message);
  void ticked() override;
  // M: mute or unmute, gliding.
  void toggle_mute();
  bool playing() const { return device_ != 0; }

 private:
  static void fill(void* self, unsigned char* stream, int length);

  double volume_;
  bool muted_;
  std::vector<sound::SynthMessage> pending_;  // the game's thread's alone
  std::mutex mutex_;                          // the synthesizer and the gain, between threads
  std::unique_ptr<sound::Synthesizer> synth_;
  sound::GainRamp gain_{0.0};
  uint32_t device_ = 0;
};

}  // namespace velmo::host::sdl
