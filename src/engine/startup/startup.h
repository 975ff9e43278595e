#pragma once
// The program's frame: start-up in its fixed order, the orderly shutdown that every end of the
// program passes through, the command-line words and the page table.

#include <string>

#include "engine/engine.h"
#include "host/host.h"

namespace velmo::engine {

// Starts the machine, loads and runs the script named on the command line; never returns.
[[noreturn]] void startup(Engine& e);

// Restores the machine and ends the program with `status`; `message` (if any) goes to
// standard error first.
[[noreturn]] void shutdown(Engine& e, ExitStatus status = ExitStatus::ok,
                           const std::string& message = {});

// The end a host asks for at a poll or wait point.
[[noreturn]] void host_stop(Engine& e, host::HostRequest request);

// Copies word k (1 to 3) of the command tail into its field.
void split_command_word(Engine& e, int k);

void fill_page_table(Engine& e);

}  // namespace velmo::engine
