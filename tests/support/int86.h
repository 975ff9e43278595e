#pragma once
// INT n on the PC with the registers the tests set most often; the rest are zero.

#include <cstdint>

#include "platform/pc.h"

namespace velmo::test {

inline void int86(platform::Pc& pc, uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t dx = 0,
                  uint16_t ds = 0) {
  platform::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  r.ds = ds;
  pc.int86(n, r);
}

}  // namespace velmo::test
