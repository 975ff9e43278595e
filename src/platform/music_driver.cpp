/*
 * Counts each INT D0h call and passes its function number and pointer registers to an observer, if
 * set; each timer tick raises INT D1h with zeroed registers.
 */
#include "platform/music_driver.h"

namespace velmo::platform {

void MusicDriver::install(Interrupts& interrupts) {
  interrupts.install_routine(entry, &MusicDriver::service, this);
  interrupts.set_vector(0xD0, entry);
}

void MusicDriver::timer_tick(Interrupts& interrupts) {
  Regs r;
  interrupts.raise(0xD1, r);
}

void MusicDriver::service(void* self, Regs& r) {
  MusicDriver& driver = *static_cast<MusicDriver*>(self);
  ++driver.calls_;
  if (driver.observer_) driver.observer_(MusicCall{r.al(), r.bx, r.es, r.ds});
}

}  // namespace velmo::platform
