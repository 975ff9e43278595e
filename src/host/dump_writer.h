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
  // A snapshot of the machine as tick `tick` begins.
  virtual void snapshot(const std::filesystem::path& file, uint64_t tick) = 0;
  // The run has come to the tick of the snapshot it started from; false: it stands elsewhere,
  // and ends.
  virtual bool snapshot_reached(uint64_t tick) = 0;
  // A point to rewind to, kept in memory (the window's Backspace).
  virtual void rewind_point(uint64_t tick) = 0;
};

// Writes the bytes as the whole file, through a temporary file beside it (a device there is
// written into); empty, or why it could not be written.
std::string write_dump_file(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// The machine's picture as a PNG file; throws std::runtime_error when it cannot be written.
void write_screenshot(Machine& machine, const std::filesystem::path& file);

}  // namespace velmo::host
