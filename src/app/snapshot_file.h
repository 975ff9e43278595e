#pragma once
// A snapshot file: the whole machine at one tick of a run, taken at a wait point, beside the
// input that led there and a small picture of the screen. A run started from one reads every
// part's state, the interpreter's place among them (the engine's part), and goes on from there.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/part.h"

namespace velmo::app {

inline constexpr uint16_t snapshot_format_version = 2;
// A snapshot holds a megabyte of memory and the planes; anything far larger is no snapshot.
inline constexpr std::size_t max_snapshot_file = std::size_t{64} << 20;

struct SnapshotPicture {
  static constexpr int width = 160;
  static constexpr int height = 120;
  std::vector<uint8_t> rgb;  // width x height pixels, 3 bytes each, row by row from the top
};

// The game a snapshot was taken of: its first script (word 1 of the command tail), as the
// program opens it. Its bytes are the one thing every copy of the same game shares and that
// the game never writes: its folder may be moved or renamed, and its saves change beside it.
struct SnapshotGame {
  std::string script;  // the name the game was started with; for messages only
  uint64_t script_size = 0;
  uint32_t script_crc = 0;
  bool same_game(const SnapshotGame& o) const {
    return script_size == o.script_size && script_crc == o.script_crc;
  }
};

struct Snapshot {
  std::string velmo_version;
  SnapshotGame game;
  uint64_t tick = 0;
  // The interpreter turns the machine had counted (the clock's busy-loop floor counts on them).
  uint64_t turns = 0;
  SnapshotPicture picture;
  // The input delivered before `tick`, as an events file: a run from the snapshot records it
  // first, so that its recording replays from the start.
  std::string inputs;
  std::vector<platform::NamedState> parts;
};

// A file that is no snapshot this velmo can read: another format version, damaged bytes.
struct SnapshotRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The CRC-32 of zip and PNG.
uint32_t crc32(std::span<const uint8_t> bytes);

std::vector<uint8_t> encode_snapshot(const Snapshot& snapshot);
// Refuses (SnapshotRefused, with the reason) anything that is not exactly one snapshot of this
// format version.
Snapshot decode_snapshot(std::span<const uint8_t> bytes);
// Reads and decodes a file; the message names it.
Snapshot read_snapshot_file(const std::filesystem::path& path);

}  // namespace velmo::app
