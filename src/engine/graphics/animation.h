#pragma once
// The animation service that every wait and every interpreter turn runs. The slots live in the
// engine data segment; stepping a running slot's cel program comes with the animation system.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

inline uint16_t anim_slot(int slot) {
  return static_cast<uint16_t>(layout::anim_slots + slot * layout::anim_slot_size);
}

// True when the slots were stepped.
bool anim_service(Engine& e);
void anim_step(Engine& e, int slot);

}  // namespace velmo::engine
