#pragma once
// The session the engine's fuzzers run their inputs in: one for the whole process, reset before
// every input to exactly the state of a new one, over a game directory in memory, with its
// console and messages discarded. Each finding then reproduces on its own, and no input pays
// for building a machine or touches the disk.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>

#include "app/session.h"
#include "platform/dos_files.h"

struct FuzzSession {
  std::ostringstream discarded;
  std::shared_ptr<velmo::platform::MemoryDirectory> files =
      std::make_shared<velmo::platform::MemoryDirectory>();
  std::unique_ptr<velmo::app::Session> session;

  // `options` carries what a fuzzer sets itself (the command tail, the limits of a run).
  explicit FuzzSession(velmo::app::SessionOptions options = {}) {
    options.pc.dos.directory = files;
    options.console = &discarded;
    options.diagnostics = &discarded;
    options.reusable = true;
    // The machine holds a whole megabyte of memory: too much for the stack.
    session = std::make_unique<velmo::app::Session>(std::move(options));
  }

  // A whole run of start.scr within these limits, for the fuzzers that run scripts.
  static velmo::app::SessionOptions script_run(uint64_t max_turns, uint64_t max_ticks,
                                               uint64_t max_work) {
    velmo::app::SessionOptions options;
    options.command_tail = " start.scr";
    options.max_turns = max_turns;
    options.max_ticks = max_ticks;
    options.max_work = max_work;
    return options;
  }

  // Runs the session: any end but one of the engine's own (exit status 0 to 5) is a fault.
  void run_checked() {
    const int status = static_cast<int>(session->run());
    if (status < 0 || status > 5) std::abort();
  }

  // The session as new and the directory empty, for the next input: a run may have rewritten
  // a file.
  void next() {
    session->reset();
    files->game.clear();
    discarded.str("");
  }
};
