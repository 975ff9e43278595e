#pragma once
// The session the engine's fuzzers run their inputs in: one for the whole process, reset before
// every input to exactly the state of a new one, over a game directory in memory, with its
// console and messages discarded. Each finding then reproduces on its own, and no input pays
// for building a machine or touches the disk.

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

  // The session as new and the directory empty, for the next input: a run may have rewritten
  // a file.
  void next() {
    session->reset();
    files->game.clear();
    discarded.str("");
  }
};
