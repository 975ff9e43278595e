#pragma once
// The interrupt vector table at 0000:0000 and the native routines that vectors can point at.
//
// Services of the small PC (BIOS, DOS, drivers) and the engine's own handlers are C++ routines
// placed at real addresses: each one owns a segment:offset at which an IRET byte stands in
// memory. INT n reads vector n from the table and runs the routine found at that address, so
// hooking, chaining and unhooking work exactly as on the machine: a routine whose address no
// vector holds any more is no longer called. A vector that points at no routine behaves as a
// bare IRET.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/part.h"
#include "platform/regs.h"

namespace velmo::platform {

using RoutineFn = void (*)(void* context, Regs& regs);

class Interrupts {
 public:
  // The address of the IRET that the BIOS points every unused vector at.
  static constexpr FarPtr default_handler{0xFF53, 0xF000};

  explicit Interrupts(Memory& memory);

  // Fills the whole table with default_handler.
  void reset_table();

  // Places a native routine at `where` (an IRET byte is written there) and returns `where`.
  // `owner`, when given, is set now and cleared when another routine replaces this one at
  // `where`: with it and vector_is, a service of the PC itself tells in two compares that a
  // vector still leads to it. It must live as long as the table does.
  FarPtr install_routine(FarPtr where, RoutineFn fn, void* context, bool* owner = nullptr);

  FarPtr get_vector(uint8_t n) { return memory_.read_far(0, static_cast<uint16_t>(n * 4)); }
  void set_vector(uint8_t n, FarPtr p) { memory_.write_far(0, static_cast<uint16_t>(n * 4), p); }

  // INT n. The loop calls a few services before every statement, so the remembered lookup of
  // the vector's routine is inline.
  void raise(uint8_t n, Regs& regs) {
    const CacheEntry& e = lookup(n);
    if (e.fn != nullptr) e.fn(e.context, regs);
  }
  // Whether INT n would now run `fn` with `context`, the vector read as it stands. A service
  // whose answer is known without a call (the checks made before every statement) is asked
  // this every time, so a hooked vector takes the interrupt as before.
  bool leads_to(uint8_t n, RoutineFn fn, const void* context) const {
    // No refill here: an entry that is not valid holds no routine, so the answer is false and
    // the interrupt taken instead refills it.
    const CacheEntry& e = cache_[n];
    return e.vector == raw_vector(n) && e.fn == fn && e.context == context;
  }
  // Whether vector n holds exactly `target` now.
  bool vector_is(uint8_t n, FarPtr target) const { return raw_vector(n) == raw(target); }

  // A far call or jump to an address, as a handler does when it chains to a saved vector.
  void call(FarPtr target, Regs& regs);

  // The CPU's interrupt flag. Hardware interrupt requests wait while it is clear.
  bool enabled() const { return enabled_; }
  void cli() { enabled_ = false; }
  void sti() { enabled_ = true; }

  // The interrupt flag. The vectors are memory; the routines are placed once, at start, and
  // the remembered lookups follow the vectors' bytes.
  void keep_start_state() { kept_enabled_ = enabled_; }
  void restart() { enabled_ = kept_enabled_; }
  void write_state(StateWriter& out) const { out.put(enabled_); }
  void read_state(StateReader& in) { in.get(enabled_); }

 private:
  struct Routine {
    uint32_t address;
    RoutineFn fn;
    void* context;
    bool* owner;
  };
  // The four bytes of a vector that holds p, as raw_vector reads them.
  // (Byte order by hand: the web build's C++ library has no std::bit_cast.)
  static constexpr uint32_t raw(FarPtr p) {
    const uint32_t little = uint32_t{p.segment} << 16 | p.offset;
    if constexpr (std::endian::native == std::endian::little) return little;
    return (little & 0xFFu) << 24 | (little & 0xFF00u) << 8 | (little >> 8 & 0xFF00u) |
           little >> 24;
  }
  // One remembered lookup per vector, keyed by the vector's four bytes as they stand.
  struct CacheEntry {
    uint32_t vector = 0;
    bool valid = false;
    RoutineFn fn = nullptr;
    void* context = nullptr;
  };
  uint32_t raw_vector(uint8_t n) const {
    uint32_t vector = 0;
    std::memcpy(&vector, memory_.low_ram() + 4 * n, 4);
    return vector;
  }
  const CacheEntry& lookup(uint8_t n) {
    const uint32_t vector = raw_vector(n);
    CacheEntry& e = cache_[n];
    if (e.vector != vector || !e.valid) refill(n, vector);
    return e;
  }
  void refill(uint8_t n, uint32_t vector);
  int find(uint32_t address) const;

  Memory& memory_;
  std::vector<Routine> routines_;
  CacheEntry cache_[256];
  bool enabled_ = true;
  bool kept_enabled_ = true;
};

}  // namespace velmo::platform
