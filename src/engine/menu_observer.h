#pragma once
// Told when a choice menu's input loop (MENU_LOOP) starts and ends, so that a player can stop
// skipping text at a choice and leave the choice to the person. Engine::menus is null unless
// one is attached; the test of it is on the menu path only.

namespace velmo::engine {

struct Engine;

class MenuObserver {
 public:
  virtual ~MenuObserver() = default;
  virtual void menu_started(const Engine& e) = 0;
  // Also when a script chained from one of the menu's procedures leaves the loop; must not
  // throw.
  virtual void menu_ended(const Engine& e) = 0;
};

}  // namespace velmo::engine
