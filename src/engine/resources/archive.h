#pragma once
// The archive reader's two entry points. Until the reader itself is built, opening does nothing
// and every read declines, so every load falls back to a plain file.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

void archive_open(Engine& e, uint8_t slot, uint8_t archive);

// True when the reader handled the request; false when it declines (the caller then loads the
// plain file).
bool archive_read(Engine& e, platform::FarPtr name, platform::FarPtr destination);

}  // namespace velmo::engine
