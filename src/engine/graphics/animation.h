#pragma once
// The ten animation slots: each runs a cel program from the animation data, a step at a time,
// whenever a period of tick_b has passed. The slots live in the engine data segment, outside
// the state block, so saves neither store nor change them.

#include <cstdint>

#include "engine/engine.h"
#include "format/data_space.h"

namespace velmo::engine {

// Byte offsets of an AnimSlot's fields within its 16 bytes.
namespace anim_field {
inline constexpr uint16_t state = 0;
inline constexpr uint16_t delay = 1;
inline constexpr uint16_t start = 2;
inline constexpr uint16_t pc = 4;
inline constexpr uint16_t loop_a = 6;
inline constexpr uint16_t loop_b = 8;
inline constexpr uint16_t count_a = 10;
inline constexpr uint16_t count_b = 11;
inline constexpr uint16_t offset0 = 12;
inline constexpr uint16_t offset1 = 14;
}  // namespace anim_field

namespace anim_state {
inline constexpr uint8_t idle = 0;
inline constexpr uint8_t stopping = 1;  // stops at its next YIELD
inline constexpr uint8_t running = 0xFF;
}  // namespace anim_state

// The sub-commands of anim_control (and of the ANIM statement).
enum class AnimCommand : uint16_t {
  define = 0,
  start = 1,
  stop_at_yield = 2,
  stop = 3,
  play = 4,
  offsets = 5,
  stop_all_at_yield = 6,
  reset_all = 7,
};

inline uint16_t anim_slot(int slot) {
  return static_cast<uint16_t>(layout::anim_slots + slot * layout::anim_slot_size);
}

// Whether a call of anim_service would step the slots now: animations not switched off and a
// period of tick_b passed. Inline, so that a quiet turn costs no call.
inline bool anim_due(const Engine& e) {
  return (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::animations_off) == 0 &&
         e.ds.word(layout::tick_b) >= e.ds.word(layout::anim_period);
}

// Sub-commands 0 to 5 name a slot; one of 10 or more (which would reach the engine's words
// behind the table) does nothing, as does DEFINE of a program the data does not hold.
void anim_control(Engine& e, uint16_t command, uint16_t slot, uint16_t a, uint16_t b);

// Every slot idle, its program the empty one (what LOAD_IMAGE and CHAIN do to the slots).
void anim_reset_all(Engine& e);

// Palette entry 8 from the colour table, shown after a retrace, then START on slot n. Slots 8
// and 9 take their colours from the two words after the table; n of 10 or more does nothing.
void anim_start(Engine& e, uint16_t n);

// One step of every slot when due. True when the slots were stepped. A step only draws: it
// never waits and never polls, so no tick arrives during it.
bool anim_service(Engine& e);

// The timed wait of n/4 + 1 ticks (none for 0): every iteration is a wait point and gives the
// animations their step, as every wait loop of the engine does.
void wait_ticks(Engine& e, uint16_t n);
void anim_step(Engine& e, int slot);
// A load's way back into the wait of wait_ticks and of PLAY, given its record (engine/place.h).
void resume_wait_ticks(Engine& e, const Place& place);
void resume_play(Engine& e, const Place& place);

}  // namespace velmo::engine
