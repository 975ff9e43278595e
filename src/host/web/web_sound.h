#pragma once
// The page's sound: the music driver's messages handed at each tick of the game's clock to the
// page's synthesizer (web/sound.js, FluidSynth built for the web), which plays them once the
// player's first gesture has let the page start its audio.

#include <vector>

#include "host/host.h"
#include "host/sound/synthesizer.h"

namespace velmo::host::web {

class WebSound final : public TickObserver {
 public:
  void post(const sound::SynthMessage& message) { pending_.push_back(message); }
  void ticked() override;

 private:
  std::vector<sound::SynthMessage> pending_;
};

}  // namespace velmo::host::web
