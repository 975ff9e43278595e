#include "engine/resources/dos_calls.h"

namespace velmo::engine::dos {

Regs open(Engine& e, FarPtr name) {
  Regs r;
  r.ax = 0x3D00;
  r.ds = name.segment;
  r.dx = name.offset;
  return call(e, r);
}

void close(Engine& e, uint16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  call(e, r);
}

bool seek(Engine& e, uint16_t handle, uint32_t to) {
  Regs r;
  r.ax = 0x4200;
  r.bx = handle;
  r.cx = static_cast<uint16_t>(to >> 16);
  r.dx = static_cast<uint16_t>(to);
  return !call(e, r).carry;
}

Regs seek_end(Engine& e, uint16_t handle) {
  Regs r;
  r.ax = 0x4202;
  r.bx = handle;
  return call(e, r);
}

Regs read(Engine& e, uint16_t handle, FarPtr to, uint16_t count) {
  Regs r;
  r.ax = 0x3F00;
  r.bx = handle;
  r.cx = count;
  r.ds = to.segment;
  r.dx = to.offset;
  return call(e, r);
}

Regs write(Engine& e, uint16_t handle, FarPtr from, uint16_t count) {
  Regs r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = count;
  r.ds = from.segment;
  r.dx = from.offset;
  return call(e, r);
}

}  // namespace velmo::engine::dos
