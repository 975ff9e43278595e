#pragma once
// Dumps that a host asks for while the run goes on (scheduled in an events file, or a key of
// the window player): the host knows when, the session knows what the bytes are.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "host/host.h"

namespace velmo::host {

class DumpWriter {
 public:
  virtual ~DumpWriter() = default;
  virtual void dump_state(const std::filesystem::path& file) = 0;
  virtual void screenshot(const std::filesystem::path& file) = 0;
  // A snapshot of the machine as tick `tick` begins; false when the machine stands where no
  // snapshot can be taken (a tick at a busy loop's poll, not a wait), so that the clock asks
  // again as the next tick begins.
  virtual bool snapshot(const std::filesystem::path& file, uint64_t tick) = 0;
  // A point to rewind to, kept in memory (the window's Backspace); false as for snapshot.
  virtual bool rewind_point(uint64_t tick) = 0;
};

// Writes the bytes as the whole file, through a temporary file beside it (a device there is
// written into); empty, or why it could not be written.
std::string write_dump_file(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// The machine's picture as a PNG file; throws std::runtime_error when it cannot be written.
void write_screenshot(Machine& machine, const std::filesystem::path& file);

}  // namespace velmo::host
