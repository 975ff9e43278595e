#pragma once
// The keyboard part of the BIOS: the INT 09h handler that turns scan codes from port 60h into
// keystrokes in the key buffer of the BIOS data area (0040:001Eh, head 001Ah, tail 001Ch) and
// keeps the shift flags (0040:0017h), and INT 16h with functions 00h/10h (read), 01h/11h
// (check, ZF set when empty), 02h/12h (shift flags) and the DOS/V functions 1300h/1301h (set
// and get the shift status) and 1400h/1401h/1402h (show, hide and report the shift-status
// display; 1402h returns AL = 0 while shown, 1 while hidden).

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/interrupts.h"
#include "platform/io_bus.h"
#include "platform/memory.h"
#include "platform/part.h"

namespace velmo::platform {

class BiosKeyboard {
 public:
  static constexpr FarPtr int09_entry{0xE987, 0xF000};
  static constexpr FarPtr int16_entry{0xE82E, 0xF000};

  BiosKeyboard(Memory& memory, IoBus& io);
  // Its address is registered with the interrupt table as the routines' context.
  BiosKeyboard(const BiosKeyboard&) = delete;
  BiosKeyboard& operator=(const BiosKeyboard&) = delete;
  BiosKeyboard(BiosKeyboard&&) = delete;
  BiosKeyboard& operator=(BiosKeyboard&&) = delete;
  // Initialises the BIOS data area fields and installs both routines.
  void install(Interrupts& interrupts);

  // The shift state and the half-received prefixes, kept and brought back by a restart.
  void keep_start_state() {
    kept_ = {shift_status_, shift_display_shown_, e0_pending_, e1_remaining_};
  }
  void restart() {
    shift_status_ = kept_.shift_status;
    shift_display_shown_ = kept_.shift_display_shown;
    e0_pending_ = kept_.e0_pending;
    e1_remaining_ = kept_.e1_remaining;
  }
  void write_state(StateWriter& out) const {
    out.put(shift_status_);
    out.put(shift_display_shown_);
    out.put(e0_pending_);
    out.put(e1_remaining_);
  }
  void read_state(StateReader& in) {
    in.get(shift_status_);
    in.get(shift_display_shown_);
    in.get(e0_pending_);
    in.get(e1_remaining_);
  }

  // The DOS/V state as DOS left it before the program started.
  void set_shift_status(uint16_t status) { shift_status_ = status; }
  uint16_t shift_status() const { return shift_status_; }
  bool shift_display_shown() const { return shift_display_shown_; }
  void set_shift_display_shown(bool shown) { shift_display_shown_ = shown; }

  // INT 16h function 11h answered without a call: true when the vector leads to this routine
  // and the key buffer is empty (the interrupt would set ZF and change nothing).
  bool check_finds_no_key(const Interrupts& interrupts) const {
    return int16_installed_ && interrupts.vector_is(0x16, int16_entry) && buffer_empty();
  }

  // Key buffer access for DOS (function 0Ch flushes, 07h reads) and tests.
  std::optional<uint16_t> peek_key();
  std::optional<uint16_t> read_key();
  void flush();
  int buffered_keys();

 private:
  // The key buffer's bounds as the data area gives them (0040:0080h and 0040:0082h).
  struct Ring {
    uint16_t start;
    uint16_t end;
    uint16_t next(uint16_t p) const;
  };

  // Head word == tail word in the data area, read straight from low RAM.
  bool buffer_empty() const {
    uint16_t head = 0;
    uint16_t tail = 0;
    std::memcpy(&head, memory_.low_ram() + 0x41A, 2);
    std::memcpy(&tail, memory_.low_ram() + 0x41C, 2);
    return head == tail;
  }
  static void int09(void* self, Regs& r);
  static void int16(void* self, Regs& r);
  void handle_scan(uint8_t byte);
  bool update_modifiers(uint8_t scan, bool extended, bool release);
  std::optional<uint16_t> translate(uint8_t scan, bool extended);
  void toggle_insert();
  bool push_key(uint16_t key);
  Ring ring();

  Memory& memory_;
  IoBus& io_;
  uint16_t shift_status_ = 0;
  bool shift_display_shown_ = true;
  bool e0_pending_ = false;
  int e1_remaining_ = 0;
  bool int16_installed_ = false;  // int16 stands at int16_entry
  struct Kept {
    uint16_t shift_status = 0;
    bool shift_display_shown = true;
    bool e0_pending = false;
    int e1_remaining = 0;
  };
  Kept kept_;
};

}  // namespace velmo::platform
