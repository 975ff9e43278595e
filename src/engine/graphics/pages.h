#pragma once
// The four display pages: byte addressing on a page and the plane segments of a page, both
// through the page table in the state block; and the buffers the run itself keeps for them.

#include <array>
#include <cstdint>
#include <span>

#include "engine/engine.h"

namespace velmo::engine {

// origin_offset + 80 x row + column, in 16-bit arithmetic.
uint16_t page_offset(const Engine& e, uint16_t column, uint16_t row);

// Pages 0, 1 and 2 are themselves; every other number is page 3.
uint16_t plane_segment(const Engine& e, uint16_t page, int plane);

// The four plane segments of a page from the page table, and whether it is the screen page
// (page 0), which the drawing routines reach through the VGA registers.
struct PagePlanes {
  std::array<uint16_t, 4> segment{};
  bool screen = false;
};
PagePlanes page_planes(const Engine& e, uint16_t page);

// The buffer of plane `plane` of page `page` (0 to 3) in this run: what fill_page_table puts
// into the page table, whatever a script or a state load has written there since. Page 0 is
// the game area of VGA memory, planes 2 and 3 of page 3 lie in the expanded-memory frame.
uint16_t own_plane_segment(const Engine& e, int page, int plane);

// The page table as this run sets it up: the data-space banks, then every page's own planes;
// with it the pointers of the user area and the menu slot table.
void fill_page_table(Engine& e);

// One plane of a page as it stands, 32,000 bytes: page 0 straight from VGA memory (not
// through the graphics controller), the others through the memory bus. The planes in the
// frame read as zeros while no frame has been mapped.
void read_own_plane(Engine& e, int page, int plane, std::span<uint8_t, layout::plane_bytes> out);

}  // namespace velmo::engine
