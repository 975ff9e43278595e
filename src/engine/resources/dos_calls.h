#pragma once
// The DOS file services the resource routines call, one INT 21h function each, as the engine
// calls them: registers in, registers out.

#include <cstdint>

#include "engine/engine.h"
#include "platform/regs.h"

namespace velmo::engine::dos {

using platform::FarPtr;
using platform::Regs;

// The call itself: the registers after INT 21h.
inline Regs call(Engine& e, Regs r) {
  e.pc.int86(0x21, r);
  return r;
}

// 3Dh, read only: carry and the error in AX, or the handle in AX.
Regs open(Engine& e, FarPtr name);
// 3Eh.
void close(Engine& e, uint16_t handle);
// 42h from the start: false on an error.
bool seek(Engine& e, uint16_t handle, uint32_t to);
// 42h, 0 from the end: carry, or the file's size in DX:AX.
Regs seek_end(Engine& e, uint16_t handle);
// 3Fh: carry and the error in AX, or the count read in AX.
Regs read(Engine& e, uint16_t handle, FarPtr to, uint16_t count);
// 40h: carry and the error in AX, or the count written in AX.
Regs write(Engine& e, uint16_t handle, FarPtr from, uint16_t count);

inline uint32_t size_of(const Regs& r) {
  return (uint32_t{r.dx} << 16) | r.ax;
}

}  // namespace velmo::engine::dos
