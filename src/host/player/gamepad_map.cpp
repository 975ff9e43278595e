#include "host/player/gamepad_map.h"

#include <array>
#include <cstddef>

namespace velmo::host::player {
namespace {

// USB usage codes of the keys a controller gives.
constexpr int enter_key = 40;
constexpr int esc_key = 41;
constexpr int page_up_key = 75;
constexpr int page_down_key = 78;
constexpr int right_key = 79;
constexpr int left_key = 80;
constexpr int down_key = 81;
constexpr int up_key = 82;

// Indexed by PadButton.
constexpr std::array<int, 15> button_usages{
    enter_key,    // A
    esc_key,      // B
    0,            // X
    0,            // Y
    0,            // Back
    0,            // Guide
    esc_key,      // Start: the system menu
    0,            // left stick pressed
    0,            // right stick pressed
    page_up_key,  // left shoulder
    page_down_key,
    up_key,
    down_key,
    left_key,
    right_key,
};

// The stick's directions, as controls of their own past the buttons.
constexpr int stick_control = 100;

// What the player's features take a controller's key for.
PlayerKey pad_player_key(int usage) {
  switch (usage) {
    case page_up_key:
      return PlayerKey::page_up;
    case page_down_key:
      return PlayerKey::page_down;
    case up_key:
      return PlayerKey::up;
    case down_key:
      return PlayerKey::down;
    case esc_key:
      return PlayerKey::escape;
    default:
      return PlayerKey::other;
  }
}

}  // namespace

int pad_button_usage(int button) {
  if (button < 0 || static_cast<size_t>(button) >= button_usages.size()) return 0;
  return button_usages[static_cast<size_t>(button)];
}

bool PadKeys::usage_held(int usage) const {
  for (const auto& [source, held] : held_) {
    if (held == usage) return true;
  }
  return false;
}

void PadKeys::hold(Source source, int usage, bool down, Clock::time_point now,
                   std::vector<KeyChange>& out) {
  const bool was = held_.contains(source);
  if (was == down) return;
  if (down) {
    if (!usage_held(usage)) out.push_back({usage, true});
    held_[source] = usage;
    repeating_ = usage;
    next_repeat_ = now + repeat_delay;
    return;
  }
  held_.erase(source);
  if (usage_held(usage)) return;
  out.push_back({usage, false});
  if (repeating_ == usage) repeating_ = 0;
}

std::vector<KeyChange> PadKeys::button(int pad, int button, bool down, Clock::time_point now) {
  std::vector<KeyChange> out;
  const int usage = pad_button_usage(button);
  if (usage != 0) hold({pad, button}, usage, down, now, out);
  return out;
}

std::vector<KeyChange> PadKeys::axis(int pad, int axis, int value, Clock::time_point now) {
  std::vector<KeyChange> out;
  int negative = 0;
  int positive = 0;
  if (axis == static_cast<int>(PadAxis::left_x)) {
    negative = left_key;
    positive = right_key;
  } else if (axis == static_cast<int>(PadAxis::left_y)) {
    negative = up_key;
    positive = down_key;
  } else {
    return out;
  }
  // Each direction with its own hysteresis: past press_at it holds, inside release_at it lets go.
  const auto direction = [&](int usage, int along) {
    const Source source{pad, stick_control + usage};
    const bool was = held_.contains(source);
    const bool now_held = was ? along > release_at : along > press_at;
    hold(source, usage, now_held, now, out);
  };
  // Let go of one direction before the other goes down, as a stick swung through the middle.
  if (value >= 0) {
    direction(negative, -value);
    direction(positive, value);
  } else {
    direction(positive, value);
    direction(negative, -value);
  }
  return out;
}

std::vector<KeyChange> PadKeys::removed(int pad) {
  std::vector<KeyChange> out;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->first.first != pad) {
      ++it;
      continue;
    }
    const int usage = it->second;
    it = held_.erase(it);
    if (usage_held(usage)) continue;
    out.push_back({usage, false});
    if (repeating_ == usage) repeating_ = 0;
  }
  return out;
}

std::vector<KeyChange> PadKeys::repeats(Clock::time_point now) {
  std::vector<KeyChange> out;
  if (repeating_ == 0 || now < next_repeat_) return out;
  out.push_back({repeating_, true});
  next_repeat_ += repeat_interval;
  // A host that looked late sends one press, not a burst to catch up.
  if (next_repeat_ <= now) next_repeat_ = now + repeat_interval;
  return out;
}

std::vector<KeyChange> through_controls(const std::vector<KeyChange>& changes, bool repeats,
                                        PlayerControls& controls, TakenKeys& taken) {
  std::vector<KeyChange> game;
  for (const KeyChange& c : changes) {
    const bool took = c.down ? taken.pressed(controls, c.usage, pad_player_key(c.usage), repeats)
                             : taken.released(c.usage);
    if (!took) game.push_back(c);
  }
  return game;
}

}  // namespace velmo::host::player
