#include "engine/resources/archive.h"

namespace velmo::engine {

void archive_open(Engine&, uint8_t, uint8_t) {}

bool archive_read(Engine&, platform::FarPtr, platform::FarPtr) {
  return false;
}

}  // namespace velmo::engine
