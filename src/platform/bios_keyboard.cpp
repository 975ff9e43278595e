/*
 * Scan codes read from port 60h become keystroke words in the ring inside the BIOS data area, and
 * INT 16h callers take them out again. Each INT 09h call handles one byte: prefixes are
 * remembered, modifier and lock keys update the flag bytes, and other presses are translated and
 * pushed. The ring and the flags live in emulated memory, where a program can change them, so they
 * are read afresh at each use. Prefix progress and the DOS/V shift state are members instead.
 * install must come first, since it sets the ring's bounds and both vectors.
 */
#include "platform/bios_keyboard.h"

namespace velmo::platform {

namespace {

constexpr uint16_t bda = 0x0040;
constexpr uint16_t shift_flags = 0x0017;     // bit 0 right shift ... bit 7 insert mode
constexpr uint16_t extended_flags = 0x0018;  // left ctrl/alt held, lock keys held
constexpr uint16_t buffer_head = 0x001A;
constexpr uint16_t buffer_tail = 0x001C;
constexpr uint16_t default_start = 0x001E;
constexpr uint16_t default_end = 0x003E;
constexpr uint16_t buffer_start = 0x0080;
constexpr uint16_t buffer_end = 0x0082;
constexpr uint16_t keyboard_mode = 0x0096;  // right ctrl/alt held, 101-key keyboard present

constexpr uint8_t right_shift = 0x01, left_shift = 0x02, ctrl = 0x04, alt = 0x08;
// The lock bits and insert_mode have the same position in both flag bytes: on or off in 0040:0017,
// key held down in 0040:0018.
constexpr uint8_t scroll_lock = 0x10, num_lock = 0x20, caps_lock = 0x40, insert_mode = 0x80;
constexpr uint8_t left_ctrl_held = 0x01, left_alt_held = 0x02;
constexpr uint8_t right_ctrl_held = 0x04, right_alt_held = 0x08, enhanced_keyboard = 0x10;

constexpr uint8_t prefix_e0 = 0xE0, prefix_e1 = 0xE1;
constexpr uint8_t scan_ctrl = 0x1D, scan_lshift = 0x2A, scan_rshift = 0x36, scan_alt = 0x38;
constexpr uint8_t scan_insert = 0x52;

// Scan codes 00h..39h of the main block, unshifted and shifted; 00h where no character comes.
constexpr char normal_chars[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
// The index is the scan code, so the order must not change: 10h gives 'Q' here and 'q' above.
// Shift+Tab has no character and becomes 0F00h. Rows are separate literals because, in the table
// above, \x1b would otherwise absorb the digits after it.
constexpr char shifted_chars[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\0"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr uint8_t main_block_end = 0x3A;
// The subtraction drops the literal's closing NUL; a character too many or too few would move the
// later keys to wrong scan codes.
static_assert(sizeof(normal_chars) - 1 == main_block_end);
static_assert(sizeof(shifted_chars) - 1 == main_block_end);

constexpr uint8_t f1 = 0x3B, f10 = 0x44;
// The keypad, 47h..53h, as digits: '-' and '+' never depend on Num Lock.
constexpr uint8_t keypad_first = 0x47;
constexpr char keypad_chars[] = "789-456+1230.";
// One past the last keypad code: 47h + 13 characters = 54h.
constexpr uint8_t keypad_end = keypad_first + sizeof(keypad_chars) - 1;

// The lock keys toggle once per press: the held bit in 0040:0018 swallows typematic repeats.
struct LockKey {
  uint8_t scan;
  uint8_t mode_bit;
};
constexpr LockKey lock_keys[] = {{0x3A, caps_lock}, {0x45, num_lock}, {0x46, scroll_lock}};

uint16_t keystroke(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>((scan << 8) | ascii);
}

uint8_t lower(char c) {
  return static_cast<uint8_t>(c | 0x20);
}
// Setting bit 20h folds capitals onto small letters and brings no punctuation into the range: '['
// becomes '{', just past 'z'.
bool is_letter(char c) {
  return lower(c) >= 'a' && lower(c) <= 'z';
}

// Functions 00h and 01h predate the grey keys and report them as their keypad twins.
uint16_t standard_form(uint16_t key) {
  const auto scan = static_cast<uint8_t>(key >> 8);
  const auto ascii = static_cast<uint8_t>(key);
  if (scan == prefix_e0) return keystroke(ascii == '/' ? 0x35 : 0x1C, ascii);
  if (ascii == prefix_e0 && scan != 0) return keystroke(scan, 0);
  return key;
}

}  // namespace

BiosKeyboard::BiosKeyboard(Memory& memory, IoBus& io) : memory_(memory), io_(io) {}

// Head and tail start equal, which means an empty buffer. The DOS/V shift status and display state
// are left as they were.
void BiosKeyboard::install(Interrupts& interrupts) {
  memory_.write16(bda, buffer_head, default_start);
  memory_.write16(bda, buffer_tail, default_start);
  for (uint16_t p = default_start; p < default_end; p += 2) memory_.write16(bda, p, 0);
  memory_.write16(bda, buffer_start, default_start);
  memory_.write16(bda, buffer_end, default_end);
  memory_.write8(bda, shift_flags, 0);
  memory_.write8(bda, extended_flags, 0);
  memory_.write8(bda, keyboard_mode, enhanced_keyboard);
  e0_pending_ = false;
  e1_remaining_ = 0;
  interrupts.set_vector(0x09, interrupts.install_routine(int09_entry, &BiosKeyboard::int09, this));
  interrupts.set_vector(
      0x16, interrupts.install_routine(int16_entry, &BiosKeyboard::int16, this, &int16_installed_));
}

BiosKeyboard::Ring BiosKeyboard::ring() {
  const uint16_t start = memory_.read16(bda, buffer_start);
  const uint16_t end = memory_.read16(bda, buffer_end);
  // A program that scribbled over the bounds must not make the buffer empty or unbounded.
  if (start >= end || end - start < 4 || (end - start) % 2 != 0) {
    // The default ring spans 32 bytes, or 16 words, and so holds 15 keys. The check above demands
    // at least two words, because one always stays free.
    return {default_start, default_end};
  }
  return {start, end};
}

// Wraps at the exclusive end: with the default bounds 3Ch is followed by 1Eh, not 3Eh.
uint16_t BiosKeyboard::Ring::next(uint16_t p) const {
  p = static_cast<uint16_t>(p + 2);
  return p >= end ? start : p;
}

bool BiosKeyboard::push_key(uint16_t key) {
  const Ring r = ring();
  const uint16_t tail = memory_.read16(bda, buffer_tail);
  const uint16_t next = r.next(tail);
  // One slot stays unused, as a tail that caught up with the head would read as empty.
  if (next == memory_.read16(bda, buffer_head)) return false;  // full: the key is lost
  memory_.write16(bda, tail, key);
  memory_.write16(bda, buffer_tail, next);
  return true;
}

static_assert(linear(bda, buffer_head) == 0x41A && linear(bda, buffer_tail) == 0x41C,
              "buffer_empty reads these words");

std::optional<uint16_t> BiosKeyboard::peek_key() {
  if (buffer_empty()) return std::nullopt;
  return memory_.read16(bda, memory_.read16(bda, buffer_head));
}

// Only the head moves; the word itself stays in memory until a later key overwrites it.
std::optional<uint16_t> BiosKeyboard::read_key() {
  const std::optional<uint16_t> key = peek_key();
  if (key) {
    memory_.write16(bda, buffer_head, ring().next(memory_.read16(bda, buffer_head)));
  }
  return key;
}

void BiosKeyboard::flush() {
  memory_.write16(bda, buffer_head, memory_.read16(bda, buffer_tail));
}

int BiosKeyboard::buffered_keys() {
  const Ring r = ring();
  const int size = r.end - r.start;
  const int used = memory_.read16(bda, buffer_tail) - memory_.read16(bda, buffer_head);
  // The tail may have wrapped below the head. With head 3Ch, tail 20h and size 32 the difference
  // is -28, which becomes 4 bytes, or 2 keys.
  return ((used % size + size) % size) / 2;
}

void BiosKeyboard::int09(void* self, Regs&) {
  auto& k = *static_cast<BiosKeyboard*>(self);
  k.handle_scan(k.io_.in8(0x60));
}

// A prefix and the code it belongs to arrive in separate interrupts, so the progress between them
// is kept in members.
void BiosKeyboard::handle_scan(uint8_t byte) {
  if (e1_remaining_ > 0) {
    --e1_remaining_;
    return;
  }
  if (byte == prefix_e1) {
    // Pause: E1 1D 45 E1 9D C5, no key and no change of the shift state.
    e0_pending_ = false;
    // Pause sends E1 twice with two bytes after each, so this count is set twice per press.
    e1_remaining_ = 2;
    return;
  }
  if (byte == prefix_e0) {
    e0_pending_ = true;
    return;
  }
  const bool extended = e0_pending_;
  // The prefix covers just one following byte, whether a press or a release.
  e0_pending_ = false;
  const bool release = (byte & 0x80) != 0;
  const auto scan = static_cast<uint8_t>(byte & 0x7F);
  // Insert is no modifier to update_modifiers, so its held bit is cleared here; the next press can
  // then toggle insert mode again.
  if (release && scan == scan_insert) {
    memory_.write8(bda, extended_flags, memory_.read8(bda, extended_flags) & ~insert_mode);
  }
  // Modifiers need their releases as well as their presses; for other keys a release yields no
  // keystroke.
  if (update_modifiers(scan, extended, release) || release) return;
  if (const std::optional<uint16_t> key = translate(scan, extended)) push_key(*key);
}

// Shift, Ctrl, Alt and the lock keys; returns whether the byte was one of them.
bool BiosKeyboard::update_modifiers(uint8_t scan, bool extended, bool release) {
  uint8_t flags = memory_.read8(bda, shift_flags);
  uint8_t held = memory_.read8(bda, extended_flags);
  uint8_t mode = memory_.read8(bda, keyboard_mode);
  const auto set = [release](uint8_t& byte, uint8_t bit) {
    byte = static_cast<uint8_t>(release ? (byte & ~bit) : (byte | bit));
  };
  if (scan == scan_lshift || scan == scan_rshift) {
    // The keyboard wraps grey keys in E0 2A / E0 AA pairs of its own: no real Shift.
    if (!extended) set(flags, scan == scan_lshift ? left_shift : right_shift);
  } else if (scan == scan_ctrl) {
    set(extended ? mode : held, extended ? right_ctrl_held : left_ctrl_held);
  } else if (scan == scan_alt) {
    set(extended ? mode : held, extended ? right_alt_held : left_alt_held);
  } else {
    bool is_lock = false;
    for (const LockKey& lock : lock_keys) {
      if (lock.scan != scan || extended) continue;
      is_lock = true;
      // Caps Lock sends 3Ah repeatedly while held: the first flips the flag, the rest find the
      // held bit set, and BAh clears it.
      if (!release && (held & lock.mode_bit) == 0) flags ^= lock.mode_bit;
      set(held, lock.mode_bit);
    }
    if (!is_lock) return false;
  }
  // Ctrl and Alt are rebuilt from the separate left and right bits, so releasing one Ctrl while
  // the other is down keeps the flag set.
  flags = static_cast<uint8_t>(flags & ~(ctrl | alt));
  if ((held & left_ctrl_held) != 0 || (mode & right_ctrl_held) != 0) flags |= ctrl;
  if ((held & left_alt_held) != 0 || (mode & right_alt_held) != 0) flags |= alt;
  memory_.write8(bda, shift_flags, flags);
  memory_.write8(bda, extended_flags, held);
  memory_.write8(bda, keyboard_mode, mode);
  return true;
}

// Expects update_modifiers to have run already, as the flags it reads are kept there. An empty
// result means the key puts nothing in the buffer.
std::optional<uint16_t> BiosKeyboard::translate(uint8_t scan, bool extended) {
  const uint8_t flags = memory_.read8(bda, shift_flags);
  const bool shifted = (flags & (left_shift | right_shift)) != 0;
  if (extended) {
    if (scan == 0x1C) return keystroke(prefix_e0, '\r');
    if (scan == 0x35) return keystroke(prefix_e0, '/');
    const bool grey =
        scan >= keypad_first && scan < keypad_end && scan != 0x4A && scan != 0x4C && scan != 0x4E;
    if (!grey) return std::nullopt;
    if (scan == scan_insert) toggle_insert();
    // The E0h in the low byte marks a grey key: Up gives 48E0h, where the keypad's 8 without Num
    // Lock gives 4800h.
    return keystroke(scan, prefix_e0);
  }
  if (scan < main_block_end) {
    const char c = shifted ? shifted_chars[scan] : normal_chars[scan];
    if (scan == 0 || scan == scan_ctrl || scan == scan_lshift || scan == scan_rshift ||
        scan == scan_alt) {
      return std::nullopt;
    }
    // Caps Lock affects letters only, so digits and punctuation leave before it is looked at.
    if (!is_letter(c)) return keystroke(scan, static_cast<uint8_t>(c));
    // Ctrl is tested before Alt and wins when both are down. Ctrl+C: 63h & 1Fh = 03h, giving
    // 2E03h.
    if ((flags & ctrl) != 0) return keystroke(scan, lower(c) & 0x1F);
    if ((flags & alt) != 0) return keystroke(scan, 0);
    // Shift and Caps Lock cancel each other: both together give a small letter.
    const bool upper = shifted != ((flags & caps_lock) != 0);
    return keystroke(scan, static_cast<uint8_t>(upper ? lower(c) - 0x20 : lower(c)));
  }
  if (scan >= f1 && scan <= f10) return keystroke(scan, 0);
  if (scan >= keypad_first && scan < keypad_end) {
    const char c = keypad_chars[scan - keypad_first];
    if (c == '-' || c == '+') return keystroke(scan, static_cast<uint8_t>(c));
    // Shift inverts Num Lock on the keypad, as it does on the machine.
    if (shifted != ((flags & num_lock) != 0)) return keystroke(scan, static_cast<uint8_t>(c));
    // Reached only when the key acts as Insert; typed as the digit 0 it leaves insert mode alone.
    if (scan == scan_insert) toggle_insert();
    return keystroke(scan, 0);
  }
  return std::nullopt;
}

void BiosKeyboard::toggle_insert() {
  uint8_t held = memory_.read8(bda, extended_flags);
  // Typematic repeats find the held bit set and do not flip the mode back.
  if ((held & insert_mode) == 0) {
    memory_.write8(bda, shift_flags, memory_.read8(bda, shift_flags) ^ insert_mode);
  }
  held |= insert_mode;
  memory_.write8(bda, extended_flags, held);
}

void BiosKeyboard::int16(void* self, Regs& r) {
  auto& k = *static_cast<BiosKeyboard*>(self);
  // Function 11h is asked before every statement; it comes first.
  if (r.ah() == 0x11) {
    const std::optional<uint16_t> key = k.peek_key();
    r.zero = !key;
    // AX is left alone when no key waits, so the caller must test ZF first.
    if (key) r.ax = *key;
    return;
  }
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      // Nothing in velmo may block here, so an empty buffer answers 0.
      const std::optional<uint16_t> key = k.read_key();
      // The function number is still needed in AH to pick the form, so AX is written only once the
      // whole value is known.
      r.ax = !key ? 0 : r.ah() == 0x00 ? standard_form(*key) : *key;
      break;
    }
    case 0x01: {
      const std::optional<uint16_t> key = k.peek_key();
      r.zero = !key;
      if (key) r.ax = standard_form(*key);
      break;
    }
    case 0x02:
      r.set_al(k.memory_.read8(bda, shift_flags));
      break;
    case 0x12:
      r.set_al(k.memory_.read8(bda, shift_flags));
      r.set_ah(k.memory_.read8(bda, extended_flags));
      break;
    case 0x13:
      if (r.al() == 0x00) k.shift_status_ = r.dx;
      if (r.al() == 0x01) r.dx = k.shift_status_;
      break;
    case 0x14:
      if (r.al() == 0x00) k.shift_display_shown_ = true;
      if (r.al() == 0x01) k.shift_display_shown_ = false;
      if (r.al() == 0x02) r.set_al(k.shift_display_shown_ ? 0 : 1);
      break;
    // Functions not handled here return with the registers unchanged.
    default:
      break;
  }
}

}  // namespace velmo::platform
