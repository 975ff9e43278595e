#pragma once
// Expanded memory: the four 16 KiB pages that hold planes 2 and 3 of the third off-screen page,
// allocated and mapped once at start-up and released at shutdown.

#include "engine/engine.h"

namespace velmo::engine {

void ems_init(Engine& e);
void ems_map(Engine& e);
void ems_release(Engine& e);
[[noreturn]] void ems_fatal(Engine& e, const std::string& why);

}  // namespace velmo::engine
