#pragma once
// The program's start in its fixed order and the command-line words.

#include "engine/engine.h"

namespace velmo::engine {

// Starts the machine, loads and runs the script named on the command line; never returns.
[[noreturn]] void startup(Engine& e);

// Goes on from the place a snapshot's engine state held, read into the engine with every other
// part (engine/statements/resume.h), to the end of the program; never returns.
[[noreturn]] void resume(Engine& e);

// Copies word k (1 to 3) of the command tail into its field.
void split_command_word(Engine& e, int k);

}  // namespace velmo::engine
