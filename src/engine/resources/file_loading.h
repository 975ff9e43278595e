#pragma once
// Loading a whole plain DOS file into memory, the fatal end when that fails, and the loading
// pattern that every named load follows (archive first, plain file when the reader declines).

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/resources/archive.h"

namespace velmo::engine {

// Reads the file named by the zero-terminated string at `name` into `destination`. `room` is
// the number of bytes the destination holds; a larger file is not loaded. Returns only on
// success.
void load_file(Engine& e, platform::FarPtr name, platform::FarPtr destination, uint32_t room);
// Room up to the end of the destination's 64 KiB segment.
void load_file(Engine& e, platform::FarPtr name, platform::FarPtr destination);

[[noreturn]] void file_fatal(Engine& e, platform::FarPtr name, const std::string& why);

// archive_read, then load_file when it declines. The reader's answer (declined when the plain
// file was loaded).
ArchiveRead load_named(Engine& e, platform::FarPtr name, platform::FarPtr destination,
                       uint32_t room);

// Loads the script named by script_name into the script buffer at script_base.
void load_current_script(Engine& e);
// script_base + the script's code_offset.
uint16_t first_statement(const Engine& e);

}  // namespace velmo::engine
