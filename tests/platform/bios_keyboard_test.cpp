#include "platform/bios_keyboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/keyboard_controller.h"

namespace velmo::platform {
namespace {

constexpr uint16_t bda = 0x0040;

struct BiosKeyboardTest : ::testing::Test {
  BiosKeyboardTest() {
    kbc.attach(io);
    bios.install(interrupts);
  }

  // Each byte goes through the controller and raises IRQ 1, as the Pc delivers it.
  void feed(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
      kbc.receive(b);
      kbc.latch_next();
      Regs r;
      interrupts.raise(0x09, r);
    }
  }
  Regs int16(uint16_t ax, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.dx = dx;
    interrupts.raise(0x16, r);
    return r;
  }
  uint8_t shift_flags() { return int16(0x0200).al(); }

  Memory memory;
  IoBus io;
  Interrupts interrupts{memory};
  KeyboardController kbc;
  BiosKeyboard bios{memory, io};
};

TEST_F(BiosKeyboardTest, InstallSetsUpTheDataAreaAndVectors) {
  memory.write16(bda, 0x1A, 0x1234);
  memory.write8(bda, 0x17, 0xFF);
  bios.install(interrupts);
  EXPECT_EQ(memory.read16(bda, 0x1A), 0x1E);
  EXPECT_EQ(memory.read16(bda, 0x1C), 0x1E);
  EXPECT_EQ(memory.read16(bda, 0x80), 0x1E);
  EXPECT_EQ(memory.read16(bda, 0x82), 0x3E);
  EXPECT_EQ(memory.read8(bda, 0x17), 0);
  EXPECT_EQ(memory.read8(bda, 0x18), 0);
  EXPECT_EQ(interrupts.get_vector(0x09), BiosKeyboard::int09_entry);
  EXPECT_EQ(interrupts.get_vector(0x16), BiosKeyboard::int16_entry);
  EXPECT_EQ(bios.buffered_keys(), 0);
}

struct KeyCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint16_t extended;  // as functions 10h/11h return it
  uint16_t standard;  // as functions 00h/01h return it
};

TEST_F(BiosKeyboardTest, TranslatesScanCodesToKeystrokes) {
  const KeyCase cases[] = {
      {"a", {0x1E}, 0x1E61, 0x1E61},
      {"shift a", {0x2A, 0x1E}, 0x1E41, 0x1E41},
      {"caps a", {0x3A, 0xBA, 0x1E}, 0x1E41, 0x1E41},
      {"caps shift a", {0x3A, 0xBA, 0x36, 0x1E}, 0x1E61, 0x1E61},
      {"ctrl c", {0x1D, 0x2E}, 0x2E03, 0x2E03},
      {"right ctrl c", {0xE0, 0x1D, 0x2E}, 0x2E03, 0x2E03},
      {"alt x", {0x38, 0x2D}, 0x2D00, 0x2D00},
      {"1", {0x02}, 0x0231, 0x0231},
      {"shift 1", {0x2A, 0x02}, 0x0221, 0x0221},
      {"shift 0", {0x36, 0x0B}, 0x0B29, 0x0B29},
      {"caps leaves digits", {0x3A, 0xBA, 0x0B}, 0x0B30, 0x0B30},
      {"enter", {0x1C}, 0x1C0D, 0x1C0D},
      {"space", {0x39}, 0x3920, 0x3920},
      {"esc", {0x01}, 0x011B, 0x011B},
      {"backspace", {0x0E}, 0x0E08, 0x0E08},
      {"tab", {0x0F}, 0x0F09, 0x0F09},
      {"f1", {0x3B}, 0x3B00, 0x3B00},
      {"keypad up", {0x48}, 0x4800, 0x4800},
      {"keypad up, num lock", {0x45, 0xC5, 0x48}, 0x4838, 0x4838},
      {"keypad up, shift", {0x2A, 0x48}, 0x4838, 0x4838},
      {"keypad up, num lock and shift", {0x45, 0xC5, 0x2A, 0x48}, 0x4800, 0x4800},
      {"keypad minus", {0x4A}, 0x4A2D, 0x4A2D},
      {"keypad insert", {0x52}, 0x5200, 0x5200},
      {"keypad 0", {0x45, 0xC5, 0x52}, 0x5230, 0x5230},
      {"grey up", {0xE0, 0x48}, 0x48E0, 0x4800},
      {"grey up, num lock", {0x45, 0xC5, 0xE0, 0x48}, 0x48E0, 0x4800},
      {"grey up in fake shifts", {0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA}, 0x48E0, 0x4800},
      {"grey insert", {0xE0, 0x52}, 0x52E0, 0x5200},
      {"grey delete", {0xE0, 0x53}, 0x53E0, 0x5300},
      {"keypad enter", {0xE0, 0x1C}, 0xE00D, 0x1C0D},
      {"keypad slash", {0xE0, 0x35}, 0xE02F, 0x352F},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    bios.install(interrupts);
    for (uint8_t b : c.bytes) feed({b});
    ASSERT_EQ(bios.buffered_keys(), 1);
    const Regs peek_ext = int16(0x1100);
    EXPECT_FALSE(peek_ext.zero);
    EXPECT_EQ(peek_ext.ax, c.extended);
    const Regs peek_std = int16(0x0100);
    EXPECT_FALSE(peek_std.zero);
    EXPECT_EQ(peek_std.ax, c.standard);
    EXPECT_EQ(bios.buffered_keys(), 1) << "checking leaves the key in the buffer";
    EXPECT_EQ(int16(0x1000).ax, c.extended);
    EXPECT_EQ(bios.buffered_keys(), 0);
    // The same key read through function 00h, from a fresh state: the lock keys toggle.
    bios.install(interrupts);
    for (uint8_t b : c.bytes) feed({b});
    EXPECT_EQ(int16(0x0000).ax, c.standard);
  }
}

TEST_F(BiosKeyboardTest, ReleasesModifiersAndPrefixesAloneAddNoKeys) {
  feed({0x9E, 0xAA, 0xB6, 0x2A, 0xAA, 0x1D, 0x9D, 0x38, 0xB8, 0xE0, 0x1D, 0xE0, 0x9D,
        0x3A, 0xBA, 0x3A, 0xBA, 0xE0, 0xC8, 0xE0, 0x2A, 0xE0, 0xAA, 0x00, 0xFF});
  EXPECT_EQ(bios.buffered_keys(), 0);
  feed({0x1E, 0x9E});
  EXPECT_EQ(bios.buffered_keys(), 1);
}

TEST_F(BiosKeyboardTest, PauseSequenceAddsNothing) {
  feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  EXPECT_EQ(bios.buffered_keys(), 0);
  EXPECT_EQ(shift_flags(), 0) << "its 1D 45 are neither Ctrl nor Num Lock";
  feed({0x1E});
  EXPECT_EQ(int16(0x1000).ax, 0x1E61);
}

TEST_F(BiosKeyboardTest, ModifiersSetAndClearShiftFlags) {
  struct Case {
    const char* name;
    std::vector<uint8_t> press, release;
    uint8_t flags, extended_flags;
  };
  const Case cases[] = {
      {"right shift", {0x36}, {0xB6}, 0x01, 0x00},
      {"left shift", {0x2A}, {0xAA}, 0x02, 0x00},
      {"left ctrl", {0x1D}, {0x9D}, 0x04, 0x01},
      {"right ctrl", {0xE0, 0x1D}, {0xE0, 0x9D}, 0x04, 0x00},
      {"left alt", {0x38}, {0xB8}, 0x08, 0x02},
      {"right alt", {0xE0, 0x38}, {0xE0, 0xB8}, 0x08, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t b : c.press) feed({b});
    const Regs held = int16(0x1200);
    EXPECT_EQ(held.al(), c.flags);
    EXPECT_EQ(held.ah(), c.extended_flags);
    EXPECT_EQ(int16(0x02FF).ax, 0x0200 | c.flags) << "02h leaves AH alone";
    for (uint8_t b : c.release) feed({b});
    EXPECT_EQ(int16(0x1200).ax, 0);
  }
}

TEST_F(BiosKeyboardTest, CtrlStaysDownWhileEitherCtrlIsHeld) {
  feed({0x1D, 0xE0, 0x1D, 0x9D});
  EXPECT_EQ(shift_flags(), 0x04);
  feed({0xE0, 0x9D});
  EXPECT_EQ(shift_flags(), 0x00);
}

TEST_F(BiosKeyboardTest, LockKeysToggleOncePerPress) {
  feed({0x3A, 0x3A, 0x3A});  // typematic repeats
  EXPECT_EQ(shift_flags(), 0x40);
  EXPECT_EQ(int16(0x1200).ah(), 0x40) << "Caps Lock held";
  feed({0xBA});
  EXPECT_EQ(int16(0x1200).ax, 0x0040);
  feed({0x45, 0xC5});
  EXPECT_EQ(shift_flags(), 0x60);
  feed({0x3A, 0xBA, 0x45, 0xC5});
  EXPECT_EQ(shift_flags(), 0x00);
}

TEST_F(BiosKeyboardTest, InsertTogglesItsFlagAndProducesItsKey) {
  feed({0x52, 0xD2});
  EXPECT_EQ(shift_flags(), 0x80);
  feed({0xE0, 0x52, 0xE0, 0xD2});
  EXPECT_EQ(shift_flags(), 0x00);
  feed({0x45, 0xC5, 0x52, 0xD2});
  EXPECT_EQ(shift_flags(), 0x20) << "with Num Lock the key is the digit 0";
  EXPECT_EQ(int16(0x1000).ax, 0x5200);
  EXPECT_EQ(int16(0x1000).ax, 0x52E0);
  EXPECT_EQ(int16(0x1000).ax, 0x5230);
}

TEST_F(BiosKeyboardTest, EmptyBufferReadsZeroAndChecksSetZf) {
  for (uint16_t ax : {0x0000, 0x1000}) {
    Regs r;
    r.ax = ax;
    r.zero = true;
    interrupts.raise(0x16, r);
    EXPECT_EQ(r.ax, 0) << ax;
  }
  for (uint16_t ax : {0x0100, 0x1100}) EXPECT_TRUE(int16(ax).zero) << ax;
  feed({0x1E});
  for (uint16_t ax : {0x0100, 0x1100}) {
    Regs r;
    r.ax = ax;
    r.zero = true;
    interrupts.raise(0x16, r);
    EXPECT_FALSE(r.zero) << ax;
  }
}

TEST_F(BiosKeyboardTest, FullBufferDropsKeysAndTheBufferWraps) {
  // 16 words hold 15 keys: a full buffer drops the 16th.
  const uint8_t letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                             0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
  for (uint8_t s : letters) feed({s});
  EXPECT_EQ(bios.buffered_keys(), 15);
  EXPECT_EQ(memory.read16(bda, 0x1C), 0x3C);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bios.read_key().value() >> 8, letters[i]);

  // Room for five more: the tail wraps from the end of the buffer to its start.
  for (int i = 0; i < 6; ++i) feed({letters[i]});
  EXPECT_EQ(bios.buffered_keys(), 15);
  EXPECT_LT(memory.read16(bda, 0x1C), memory.read16(bda, 0x1A));
  std::vector<uint16_t> scans;
  while (const std::optional<uint16_t> key = bios.read_key()) scans.push_back(*key >> 8);
  const std::vector<uint16_t> expected = {0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                          0x21, 0x22, 0x10, 0x11, 0x12, 0x13, 0x14};
  EXPECT_EQ(scans, expected);
  EXPECT_EQ(bios.buffered_keys(), 0);
}

TEST_F(BiosKeyboardTest, BufferAccessorsShareTheDataAreaBuffer) {
  EXPECT_FALSE(bios.peek_key());
  EXPECT_FALSE(bios.read_key());
  feed({0x1E, 0x30});
  EXPECT_EQ(bios.peek_key(), 0x1E61);
  EXPECT_EQ(bios.buffered_keys(), 2);
  EXPECT_EQ(bios.read_key(), 0x1E61);
  EXPECT_EQ(int16(0x1100).ax, 0x3062);
  bios.flush();
  EXPECT_EQ(bios.buffered_keys(), 0);
  EXPECT_TRUE(int16(0x1100).zero);
  EXPECT_EQ(memory.read16(bda, 0x1A), memory.read16(bda, 0x1C));

  // A key a program stores in the buffer itself is read back like any other.
  memory.write16(bda, memory.read16(bda, 0x1C), 0x2C7A);
  memory.write16(bda, 0x1C, memory.read16(bda, 0x1C) + 2);
  EXPECT_EQ(int16(0x1000).ax, 0x2C7A);
}

TEST_F(BiosKeyboardTest, DosVShiftStatusFunctions) {
  int16(0x1300, 0x1234);
  EXPECT_EQ(bios.shift_status(), 0x1234);
  EXPECT_EQ(int16(0x1301).dx, 0x1234);
  bios.set_shift_status(0x0081);
  EXPECT_EQ(int16(0x1301).dx, 0x0081);

  EXPECT_EQ(int16(0x1402).al(), 0);
  int16(0x1401);
  EXPECT_FALSE(bios.shift_display_shown());
  EXPECT_EQ(int16(0x1402).al(), 1);
  int16(0x1400);
  EXPECT_TRUE(bios.shift_display_shown());
  EXPECT_EQ(int16(0x1402).al(), 0);
  bios.set_shift_display_shown(false);
  EXPECT_EQ(int16(0x1402).al(), 1);
  EXPECT_EQ(shift_flags(), 0) << "the DOS/V status is not the BIOS shift flags";
}

// A program's own INT 09h handler reads port 60h, then chains to the BIOS, which must see the
// same byte.
struct Hook {
  IoBus* io;
  Interrupts* interrupts;
  FarPtr previous;
  std::vector<uint8_t> seen;
};
void hooked_int09(void* self, Regs& r) {
  auto& h = *static_cast<Hook*>(self);
  h.seen.push_back(h.io->in8(0x60));
  h.interrupts->call(h.previous, r);
}

TEST_F(BiosKeyboardTest, ChainedHandlerAndBiosReadTheSameByte) {
  Hook hook{&io, &interrupts, interrupts.get_vector(0x09), {}};
  interrupts.set_vector(0x09, interrupts.install_routine({0x0100, 0x2000}, &hooked_int09, &hook));
  feed({0x1E, 0x9E, 0x30});
  EXPECT_EQ(hook.seen, (std::vector<uint8_t>{0x1E, 0x9E, 0x30}));
  EXPECT_EQ(bios.read_key(), 0x1E61);
  EXPECT_EQ(bios.read_key(), 0x3062);

  interrupts.set_vector(0x09, hook.previous);
  feed({0x2E});
  EXPECT_EQ(hook.seen.size(), 3u) << "an unhooked handler is no longer called";
  EXPECT_EQ(bios.read_key(), 0x2E63);
}

}  // namespace
}  // namespace velmo::platform
