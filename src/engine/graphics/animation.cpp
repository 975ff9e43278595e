#include "engine/graphics/animation.h"

#include "engine/services/ticks.h"

namespace velmo::engine {

bool anim_service(Engine& e) {
  if (!anim_due(e)) return false;
  for (int slot = 0; slot < layout::anim_slot_count; ++slot) anim_step(e, slot);
  reset_tick_b(e);
  return true;
}

void anim_reset_all(Engine& e) {
  for (int slot = 0; slot < layout::anim_slot_count; ++slot) {
    e.ds.set_byte(anim_slot(slot), 0);
    e.ds.set_word(static_cast<uint16_t>(anim_slot(slot) + 2), layout::empty_program);
  }
}

void anim_step(Engine& e, int slot) {
  if (e.ds.byte(anim_slot(slot)) == 0) return;
  // Only the animation statements start a slot, and they are not part of this engine yet.
  script_fault(e, 0, "an animation slot is running, but cel programs are not supported yet");
}

}  // namespace velmo::engine
