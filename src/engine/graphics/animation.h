#pragma once
// The animation service that every wait and every interpreter turn runs. The slots live in the
// engine data segment; stepping a running slot's cel program comes with the animation system.

#include <cstdint>

#include "engine/engine.h"
#include "format/data_space.h"

namespace velmo::engine {

inline uint16_t anim_slot(int slot) {
  return static_cast<uint16_t>(layout::anim_slots + slot * layout::anim_slot_size);
}

// Whether a call of anim_service would step the slots now: animations not switched off and a
// period of tick_b passed. Inline, so that a quiet turn costs no call.
inline bool anim_due(const Engine& e) {
  return (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::animations_off) == 0 &&
         e.ds.word(layout::tick_b) >= e.ds.word(layout::anim_period);
}

// Every slot idle, its program the empty one (what LOAD_IMAGE and CHAIN do to the slots).
void anim_reset_all(Engine& e);

// True when the slots were stepped.
bool anim_service(Engine& e);
void anim_step(Engine& e, int slot);

}  // namespace velmo::engine
