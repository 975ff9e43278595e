#pragma once
// A read position in the script bytes for the disassembler's scanners. Inside a block the
// assembler writes 00h and 01h only as that block's start and end, so a byte read there as
// anything else cannot be shown; the cursor refuses it, and the scanner gives up.

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/stream_bytes.h"

namespace velmo::tools::disasm {

inline constexpr size_t no_end = static_cast<size_t>(-1);

// The offset of the 00h that closes the block opening at `open` (a 01h), counting 01h and 00h
// as the engine's skip_block does; no_end when none comes before `limit`.
inline size_t block_end(std::span<const uint8_t> bytes, size_t open, size_t limit) {
  int depth = 1;
  for (size_t p = open + 1; p < limit && p < bytes.size(); ++p) {
    if (bytes[p] == format::block_start) ++depth;
    if (bytes[p] == format::block_end && --depth == 0) return p;
  }
  return no_end;
}

// True when every 01h in [begin, end) is closed by a 00h in it and no 00h closes more.
inline bool balanced(std::span<const uint8_t> bytes, size_t begin, size_t end) {
  int depth = 0;
  for (size_t p = begin; p < end; ++p) {
    if (bytes[p] == format::block_start) ++depth;
    if (bytes[p] == format::block_end && --depth < 0) return false;
  }
  return depth == 0;
}

// How deep blocks nest in [begin, end).
inline int nesting(std::span<const uint8_t> bytes, size_t begin, size_t end) {
  int depth = 0;
  int deepest = 0;
  for (size_t p = begin; p < end; ++p) {
    if (bytes[p] == format::block_start && ++depth > deepest) deepest = depth;
    if (bytes[p] == format::block_end && depth > 0) --depth;
  }
  return deepest;
}

// A nested block: the offsets of its first item and of its closing 00h.
struct BlockSpan {
  size_t begin;
  size_t end;
};

struct Cursor {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
  size_t limit = 0;  // the first offset that belongs to the enclosing block's end or beyond
  bool in_block = false;

  // The byte `ahead` bytes on, or -1 past the limit.
  int peek(size_t ahead = 0) const {
    const size_t p = pos + ahead;
    return p < limit ? bytes[p] : -1;
  }
  // Reads one byte that is no block start or end; -1 past the limit, or for 00h or 01h in a
  // block.
  int take() {
    const int b = peek();
    if (b < 0 || (in_block && b <= format::block_start)) return -1;
    ++pos;
    return b;
  }
  // Reads a block (01h here up to its 00h); false when none starts here or it does not close.
  bool take_block(BlockSpan& block) {
    if (peek() != format::block_start) return false;
    const size_t end = block_end(bytes, pos, limit);
    if (end == no_end) return false;
    block = {pos + 1, end};
    pos = end + 1;
    return true;
  }
};

}  // namespace velmo::tools::disasm
