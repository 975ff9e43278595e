#include "platform/interrupts.h"

namespace velmo::platform {

Interrupts::Interrupts(Memory& memory) : memory_(memory) {
  memory_.write8(linear(default_handler), 0xCF);  // IRET
  reset_table();
}

void Interrupts::reset_table() {
  for (int n = 0; n < 256; ++n) set_vector(static_cast<uint8_t>(n), default_handler);
}

FarPtr Interrupts::install_routine(FarPtr where, RoutineFn fn, void* context, bool* owner) {
  const uint32_t address = linear(where);
  memory_.write8(address, 0xCF);
  const int existing = find(address);
  if (existing >= 0) {
    Routine& replaced = routines_[static_cast<size_t>(existing)];
    if (replaced.owner != nullptr) *replaced.owner = false;
    replaced = {address, fn, context, owner};
  } else {
    routines_.push_back({address, fn, context, owner});
  }
  if (owner != nullptr) *owner = true;
  for (CacheEntry& e : cache_) e = {};
  memory_.note_input_change();
  return where;
}

void Interrupts::refill(uint8_t n, uint32_t vector) {
  const int i = find(linear(get_vector(n)));
  cache_[n] = {vector, true, i >= 0 ? routines_[static_cast<size_t>(i)].fn : nullptr,
               i >= 0 ? routines_[static_cast<size_t>(i)].context : nullptr};
}

int Interrupts::find(uint32_t address) const {
  for (size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].address == address) return static_cast<int>(i);
  }
  return -1;
}

void Interrupts::call(FarPtr target, Regs& regs) {
  const int i = find(linear(target));
  if (i >= 0) {
    const Routine& r = routines_[static_cast<size_t>(i)];
    r.fn(r.context, regs);
  }
}

}  // namespace velmo::platform
