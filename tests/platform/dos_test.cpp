#include "platform/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io_bus.h"
#include "support/temp_dir.h"

namespace velmo::platform {
namespace {

// The console and the key wait of a host, as DOS meets them.
class FakeHost : public host::Host {
 public:
  host::HostRequest poll(host::Machine&) override { return host::HostRequest::none; }
  host::HostRequest wait(host::Machine&) override { return host::HostRequest::none; }
  host::HostRequest wait_for_key(host::Machine& machine) override {
    ++key_waits;
    return on_key_wait ? on_key_wait(machine) : host::HostRequest::quit;
  }
  void console_write(std::string_view text) override { console += text; }

  std::string console;
  int key_waits = 0;
  std::function<host::HostRequest(host::Machine&)> on_key_wait;
};

// The keyboard's wire to the BIOS: a scan code byte on port 60h, then INT 09h.
class KeyWire : public host::Machine, public PortDevice {
 public:
  explicit KeyWire(Interrupts& interrupts) : interrupts_(interrupts) {}
  void key_byte(uint8_t byte) override {
    latched_ = byte;
    Regs r;
    interrupts_.raise(0x09, r);
  }
  void press(uint8_t make) {
    key_byte(make);
    key_byte(static_cast<uint8_t>(make | 0x80));
  }
  void mouse_position(int, int) override {}
  void mouse_button(host::MouseButton, bool) override {}
  void tick() override {}
  void render(host::Frame&) override {}
  uint64_t picture_changes() const override { return 0; }
  uint8_t video_mode() override { return 0x12; }
  bool font_pattern(uint16_t, int, int, std::span<uint8_t>) override { return false; }
  uint8_t port_in(uint16_t port) override { return port == 0x60 ? latched_ : 0x01; }
  void port_out(uint16_t, uint8_t) override {}

 private:
  Interrupts& interrupts_;
  uint8_t latched_ = 0;
};

constexpr uint8_t scan_a = 0x1E;
constexpr uint8_t scan_b = 0x30;
constexpr uint16_t data_seg = 0x2000;
constexpr uint16_t name_at = 0x0000;
constexpr uint16_t buffer_at = 0x0100;

// Every test runs on the host's directories and on files in memory (the parameter): both must
// behave alike.
class DosTest : public ::testing::TestWithParam<bool> {
 protected:
  DosTest() {
    keyboard.install(interrupts);
    io.attach(0x60, 0x64, &wire);
    dos.install();
    dos.set_machine(&wire);
    std::vector<unsigned char> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    add("game/DATA.BIN", bytes);
    add("game/text.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    add("game/SUB/inner.txt", {'i', 'n'});
    add("save/FLAG0", {'s', 'a', 'v', 'e', 'd'});
  }

  DosConfig make_config() {
    DosConfig c;
    if (GetParam()) {
      files->save.emplace();
      c.directory = files;
    }
    c.game_dir = dir / "game";
    c.save_dir = dir / "save";
    c.diagnostics = &messages;
    return c;
  }
  // `where` is "game/..." or "save/...".
  MemoryDirectory::Files& files_of(const std::string& where) {
    return where.starts_with("save/") ? *files->save : files->game;
  }
  void add(const std::string& where, const std::vector<unsigned char>& bytes) {
    if (GetParam()) {
      files_of(where)[where.substr(5)] = bytes;
    } else {
      dir.write(where, bytes);
    }
  }
  std::optional<std::vector<unsigned char>> contents(const std::string& where) {
    if (!GetParam()) {
      if (!std::filesystem::exists(dir / where)) return std::nullopt;
      return dir.read(where);
    }
    const MemoryDirectory::Files& f = files_of(where);
    const auto it = f.find(where.substr(5));
    if (it == f.end()) return std::nullopt;
    return it->second;
  }

  Regs int21(Regs r) {
    interrupts.raise(0x21, r);
    return r;
  }
  Regs call(uint8_t ah, uint8_t al = 0) {
    Regs r;
    r.ax = static_cast<uint16_t>((ah << 8) | al);
    return int21(r);
  }
  void put_string(uint16_t offset, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      memory.write8(data_seg, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(s[i]));
    }
  }
  Regs open(const std::string& name, uint8_t mode = 0) {
    put_string(name_at, name + '\0');
    Regs r;
    r.ax = static_cast<uint16_t>(0x3D00 | mode);
    r.ds = data_seg;
    r.dx = name_at;
    return int21(r);
  }
  Regs io_call(uint8_t ah, uint16_t handle, uint16_t count, uint16_t offset = buffer_at) {
    Regs r;
    r.set_ah(ah);
    r.bx = handle;
    r.cx = count;
    r.ds = data_seg;
    r.dx = offset;
    return int21(r);
  }
  Regs seek(uint16_t handle, uint8_t method, int32_t distance) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4200 | method);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(distance) >> 16);
    r.dx = static_cast<uint16_t>(distance);
    return int21(r);
  }
  std::string memory_text(uint16_t offset, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      s.push_back(static_cast<char>(memory.read8(data_seg, static_cast<uint16_t>(offset + i))));
    }
    return s;
  }

  test::TempDir dir;
  std::ostringstream messages;
  std::shared_ptr<MemoryDirectory> files = std::make_shared<MemoryDirectory>();
  Memory memory;
  IoBus io;
  Interrupts interrupts{memory};
  BiosKeyboard keyboard{memory, io};
  KeyWire wire{interrupts};
  FakeHost host;
  Dos dos{make_config(), memory, interrupts, keyboard, host};
};

TEST_P(DosTest, InstallPointsVector21AtTheEntry) {
  EXPECT_EQ(interrupts.get_vector(0x21), Dos::entry);
  const Regs r = call(0x30);
  EXPECT_EQ(r.al(), 5);
  EXPECT_EQ(r.ah(), 0);
}

// The open files are state: a load opens each again by the name it was opened with, at its
// position, as the file now stands on the host; one that is gone refuses the state.
TEST_P(DosTest, AStateHoldsItsOpenFilesWhichALoadOpensAgain) {
  const uint16_t h = open("data.bin").ax;
  ASSERT_FALSE(seek(h, 0, 100).carry);
  StateWriter kept;
  dos.write_state(kept);
  ASSERT_FALSE(io_call(0x3E, h, 0).carry);
  StateReader in(kept.bytes());
  dos.read_state(in);
  const Regs r = io_call(0x3F, h, 4);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(memory.read8(data_seg, buffer_at), 100);
  EXPECT_EQ(memory.read8(data_seg, buffer_at + 3), 103);

  if (GetParam()) {
    files->game.erase("DATA.BIN");
  } else {
    std::filesystem::remove(dir / "game/DATA.BIN");
  }
  StateReader again(kept.bytes());
  try {
    dos.read_state(again);
    ADD_FAILURE() << "read";
  } catch (const StateDamaged& e) {
    EXPECT_STREQ(e.what(), "the file data.bin it had open cannot be opened again here");
  }
}

TEST_P(DosTest, OpenReadSeekClose) {
  const Regs o = open("data.bin");
  ASSERT_FALSE(o.carry);
  const uint16_t h = o.ax;
  EXPECT_EQ(h, 5);
  EXPECT_EQ(dos.open_files(), 1);

  Regs r = io_call(0x3F, h, 16);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 16);
  // Binary: CR, LF and ^Z come through as they are.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(memory.read8(data_seg, buffer_at + i), i);

  const struct {
    uint8_t method;
    int32_t distance;
    uint32_t position;
  } seeks[] = {{1, -4, 12}, {0, 0x100, 0x100}, {2, -1, 299}, {1, 0, 299}, {2, 10, 310}};
  for (const auto& s : seeks) {
    r = seek(h, s.method, s.distance);
    ASSERT_FALSE(r.carry) << int{s.method} << " " << s.distance;
    EXPECT_EQ((uint32_t{r.dx} << 16) | r.ax, s.position);
  }
  r = seek(h, 0, 298);
  r = io_call(0x3F, h, 8);
  EXPECT_EQ(r.ax, 2);  // only what is left of the file
  EXPECT_EQ(memory.read8(data_seg, buffer_at), 298 & 0xFF);
  r = io_call(0x3F, h, 8);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);

  // A refused seek leaves the position alone.
  r = seek(h, 0, 5);
  r = seek(h, 1, -6);
  EXPECT_TRUE(r.carry);
  r = seek(h, 2, -301);
  EXPECT_TRUE(r.carry);
  r = seek(h, 1, 0);
  EXPECT_EQ(r.ax, 5);

  r = io_call(0x3E, h, 0);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(dos.open_files(), 0);
  r = io_call(0x3E, h, 0);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::invalid_handle);
}

TEST_P(DosTest, ReadGoesThroughTheMemoryBus) {
  // A window at E000h records what reaches it; the read must not bypass it.
  struct Recorder : MemoryWindow {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x10000, 0xAA);
    uint8_t window_read(uint32_t offset) override { return bytes[offset]; }
    void window_write(uint32_t offset, uint8_t value) override { bytes[offset] = value; }
  } window;
  memory.map_window(0xE0000, 0x10000, &window);
  const uint16_t h = open("DATA.BIN").ax;
  Regs r;
  r.ax = 0x3F00;
  r.bx = h;
  r.cx = 4;
  r.ds = 0xE000;
  r.dx = 0x0010;
  r = int21(r);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(window.bytes[0x10], 0);
  EXPECT_EQ(window.bytes[0x13], 3);
  EXPECT_EQ(window.bytes[0x14], 0xAA);

  // The offset wraps inside the segment, as a real-mode buffer does.
  r = io_call(0x3F, h, 4, 0xFFFE);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(memory.read8(data_seg, 0xFFFF), 5);
  EXPECT_EQ(memory.read8(data_seg, 0x0000), 6);
  EXPECT_EQ(memory.read8(data_seg, 0x0001), 7);
}

TEST_P(DosTest, WriteThenReadOnOneHandle) {
  const uint16_t h = open("TEXT.TXT", 2).ax;
  put_string(buffer_at, "HE");
  Regs r = io_call(0x40, h, 2);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 2);
  r = io_call(0x3F, h, 3, 0x200);  // straight after a write
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(memory_text(0x200, 3), "llo");
  put_string(buffer_at, "!");
  r = io_call(0x40, h, 1);  // straight after a read
  EXPECT_EQ(r.ax, 1);
  // Another handle on the file sees the writes before the first one is closed.
  const uint16_t reader = open("text.txt").ax;
  r = io_call(0x3F, reader, 20, 0x200);
  EXPECT_EQ(memory_text(0x200, r.ax), "HEllo!world");
  r = io_call(0x40, h, 0);  // nothing, and no truncation
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
  r = seek(h, 2, 0);
  EXPECT_EQ(r.ax, 11);
  io_call(0x3E, h, 0);
  const std::vector<unsigned char> bytes = contents("game/text.txt").value();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "HEllo!world");
}

TEST_P(DosTest, OpenFindsSaveFilesInTheSaveDirectory) {
  const uint16_t h = open("flag0").ax;
  const Regs r = io_call(0x3F, h, 16);
  EXPECT_EQ(r.ax, 5);
  EXPECT_EQ(memory_text(buffer_at, 5), "saved");
}

TEST_P(DosTest, ErrorsSetCarryAndTheCode) {
  const uint16_t rd = open("DATA.BIN", 0).ax;
  const uint16_t wr = open("DATA.BIN", 1).ax;
  const struct {
    const char* what;
    Regs r;
    uint16_t error;
  } cases[] = {
      {"missing file", open("nothing.bin"), dos_error::file_not_found},
      {"missing file, write mode", open("new.bin", 1), dos_error::file_not_found},
      {"missing directory", open("nodir\\x.bin"), dos_error::path_not_found},
      {"above the game directory", open("..\\game\\DATA.BIN"), dos_error::path_not_found},
      {"empty name", open(""), dos_error::path_not_found},
      {"a directory", open("sub"), dos_error::access_denied},
      {"access mode 3", open("DATA.BIN", 3), dos_error::invalid_access},
      {"write on a read handle", io_call(0x40, rd, 1), dos_error::access_denied},
      {"read on a write handle", io_call(0x3F, wr, 1), dos_error::access_denied},
      {"read, closed handle", io_call(0x3F, 9, 1), dos_error::invalid_handle},
      {"write, closed handle", io_call(0x40, 19, 1), dos_error::invalid_handle},
      {"seek, closed handle", seek(12, 0, 0), dos_error::invalid_handle},
      {"close, handle 20", io_call(0x3E, 20, 0), dos_error::invalid_handle},
      {"read, handle FFFFh", io_call(0x3F, 0xFFFF, 1), dos_error::invalid_handle},
      {"seek method 3", seek(rd, 3, 0), dos_error::invalid_function},
      {"unknown function", call(0xEE), dos_error::invalid_function},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.r.carry) << c.what;
    EXPECT_EQ(c.r.ax, c.error) << c.what;
  }
  EXPECT_FALSE(contents("game/new.bin").has_value());
  EXPECT_EQ(dos.open_files(), 2);
}

// A link shipped inside the game or save directory must not let a script reach the files its
// target names outside; within the directory a link is just another name.
TEST_P(DosTest, SymbolicLinksOpenOnlyWhenTheyStayInside) {
  if (GetParam()) GTEST_SKIP() << "files in memory have no links";
  namespace fs = std::filesystem;
  dir.write("outside/secret", "keep out");
  fs::create_directories(dir / "outside" / "deep");
  fs::create_symlink("../outside/secret", dir / "game" / "escape.dat");
  fs::create_symlink(dir / "game" / "text.txt", dir / "game" / "absolute.dat");
  fs::create_symlink("../outside", dir / "game" / "outdir");
  fs::create_symlink("../outside/secret", dir / "save" / "flag1");
  fs::create_symlink("SUB/../text.txt", dir / "game" / "alias.txt");
  fs::create_symlink("../DATA.BIN", dir / "game" / "SUB" / "up.bin");
  fs::create_symlink("escape.dat", dir / "game" / "chained.dat");

  const struct {
    const char* name;
    bool allowed;
    const char* first_bytes;  // of an allowed file
  } cases[] = {
      {"escape.dat", false, nullptr},        {"ESCAPE.DAT", false, nullptr},
      {"absolute.dat", false, nullptr},  // even one that names a file inside
      {"outdir\\secret", false, nullptr},    {"flag1", false, nullptr},
      {"chained.dat", false, nullptr},       {"alias.txt", true, "hello"},
      {"sub\\up.bin", true, "\x00\x01\x02"},
  };
  for (const auto& c : cases) {
    for (uint8_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      messages.str("");
      const Regs r = open(c.name, mode);
      if (!c.allowed) {
        EXPECT_TRUE(r.carry);
        EXPECT_EQ(r.ax, dos_error::file_not_found);
        // The message names the file as the host knows it.
        EXPECT_NE(messages.str().find("velmo: "), std::string::npos) << messages.str();
        EXPECT_NE(messages.str().find(dir.path().string()), std::string::npos) << messages.str();
        continue;
      }
      ASSERT_FALSE(r.carry);
      EXPECT_EQ(messages.str(), "");
      if (mode != 1) {
        const std::string expected = c.first_bytes;
        io_call(0x3F, r.ax, static_cast<uint16_t>(expected.size()));
        EXPECT_EQ(memory_text(buffer_at, expected.size()), expected);
      }
      io_call(0x3E, r.ax, 0);
    }
  }
  const std::vector<unsigned char> secret = dir.read("outside/secret");
  EXPECT_EQ(std::string(secret.begin(), secret.end()), "keep out");
  EXPECT_EQ(dos.open_files(), 0);
}

// Create, rename and delete: what a save needs to write its new file aside and put it in place.
class DosFileNamesTest : public DosTest {
 protected:
  Regs named(uint8_t ah, const std::string& name, const std::string& second = {}) {
    put_string(name_at, name + '\0');
    put_string(0x80, second + '\0');
    Regs r;
    r.set_ah(ah);
    r.ds = data_seg;
    r.dx = name_at;
    r.es = data_seg;
    r.di = 0x80;
    return int21(r);
  }
  Regs create(const std::string& name) { return named(0x3C, name); }
  Regs rename(const std::string& from, const std::string& to) { return named(0x56, from, to); }
  Regs remove(const std::string& name) { return named(0x41, name); }
};

TEST_P(DosFileNamesTest, CreateMakesAFileOrEmptiesOneAndOpensItForBoth) {
  Regs r = create("new.bin");
  ASSERT_FALSE(r.carry);
  put_string(buffer_at, "abc");
  EXPECT_EQ(io_call(0x40, r.ax, 3).ax, 3);
  seek(r.ax, 0, 0);
  EXPECT_EQ(io_call(0x3F, r.ax, 8, 0x200).ax, 3);
  io_call(0x3E, r.ax, 0);
  EXPECT_EQ(contents("game/new.bin"), (std::vector<unsigned char>{'a', 'b', 'c'}));

  // An existing file, named in another case, is cut to nothing under its own spelling.
  r = create("TEXT.TXT");
  ASSERT_FALSE(r.carry);
  io_call(0x3E, r.ax, 0);
  EXPECT_EQ(contents("game/text.txt"), std::vector<unsigned char>{});
  EXPECT_FALSE(contents("game/TEXT.TXT").has_value());

  // The temporary file of a save lands beside its slot file.
  r = create("flag3.tmp");
  ASSERT_FALSE(r.carry);
  io_call(0x3E, r.ax, 0);
  EXPECT_TRUE(contents("save/flag3.tmp").has_value());
  EXPECT_FALSE(contents("game/flag3.tmp").has_value());

  const struct {
    const char* name;
    uint16_t error;
  } refused[] = {
      {"nodir\\x.bin", dos_error::path_not_found},
      {"..\\x.bin", dos_error::path_not_found},
      {"sub", dos_error::access_denied},
  };
  for (const auto& c : refused) {
    r = create(c.name);
    EXPECT_TRUE(r.carry) << c.name;
    EXPECT_EQ(r.ax, c.error) << c.name;
  }
  EXPECT_EQ(dos.open_files(), 0);
}

TEST_P(DosFileNamesTest, RenameReplacesTheTargetWithinOneDirectory) {
  add("save/flag3.tmp", {'n', 'e', 'w'});
  add("save/flag3", {'o', 'l', 'd'});
  Regs r = rename("flag3.tmp", "FLAG3");
  ASSERT_FALSE(r.carry) << r.ax;
  EXPECT_EQ(contents("save/flag3"), (std::vector<unsigned char>{'n', 'e', 'w'}));
  EXPECT_FALSE(contents("save/flag3.tmp").has_value());

  // To a name that does not exist yet, in a subdirectory.
  r = rename("text.txt", "sub\\moved.txt");
  ASSERT_FALSE(r.carry) << r.ax;
  EXPECT_TRUE(contents("game/SUB/moved.txt").has_value());
  EXPECT_FALSE(contents("game/text.txt").has_value());

  const struct {
    const char* from;
    const char* to;
    uint16_t error;
  } refused[] = {
      {"nothing.bin", "x.bin", dos_error::file_not_found},
      {"DATA.BIN", "flag5", dos_error::not_same_device},  // the game and the save directory
      {"DATA.BIN", "nodir\\x.bin", dos_error::path_not_found},
      {"DATA.BIN", "..\\x.bin", dos_error::path_not_found},
  };
  for (const auto& c : refused) {
    r = rename(c.from, c.to);
    EXPECT_TRUE(r.carry) << c.from << " " << c.to;
    EXPECT_EQ(r.ax, c.error) << c.from << " " << c.to;
  }
  EXPECT_TRUE(contents("game/DATA.BIN").has_value());
}

// A file renamed while it is open stays open, and a load opens it again by its new name.
TEST_P(DosFileNamesTest, AFileRenamedWhileOpenIsOpenedAgainByItsNewName) {
  const uint16_t renamed = open("text.txt", 2).ax;
  const uint16_t other = open("DATA.BIN").ax;
  ASSERT_FALSE(seek(renamed, 0, 6).carry);
  ASSERT_FALSE(rename("TEXT.TXT", "sub\\moved.txt").carry);
  ASSERT_EQ(io_call(0x3F, renamed, 2).ax, 2);
  EXPECT_EQ(memory_text(buffer_at, 2), "wo");

  StateWriter kept;
  dos.write_state(kept);
  io_call(0x3E, renamed, 0);
  io_call(0x3E, other, 0);
  StateReader in(kept.bytes());
  dos.read_state(in);
  ASSERT_EQ(io_call(0x3F, renamed, 3).ax, 3);
  EXPECT_EQ(memory_text(buffer_at, 3), "rld");
  ASSERT_EQ(io_call(0x3F, other, 1).ax, 1);
  EXPECT_EQ(memory.read8(data_seg, buffer_at), 0);
  EXPECT_EQ(dos.open_files(), 2);
}

TEST_P(DosFileNamesTest, DeleteRemovesOneFile) {
  EXPECT_FALSE(remove("data.bin").carry);
  EXPECT_FALSE(contents("game/DATA.BIN").has_value());
  const Regs r = remove("data.bin");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::file_not_found);
  EXPECT_TRUE(remove("sub").carry);
  EXPECT_TRUE(contents("game/SUB/inner.txt").has_value());
}

// A link inside the save directory that leads out is neither written through nor replaced
// in a way that touches its target.
TEST_P(DosFileNamesTest, LinksThatLeadOutAreNotWrittenThrough) {
  if (GetParam()) GTEST_SKIP() << "files in memory have no links";
  namespace fs = std::filesystem;
  dir.write("outside/secret", "keep out");
  fs::create_symlink("../outside/secret", dir / "save" / "flag4.tmp");
  fs::create_symlink("../outside", dir / "game" / "outdir");
  const Regs created = create("flag4.tmp");
  EXPECT_TRUE(created.carry);
  EXPECT_TRUE(create("outdir\\new.bin").carry);
  EXPECT_TRUE(rename("DATA.BIN", "outdir\\secret").carry);
  EXPECT_TRUE(remove("outdir\\secret").carry);
  // The link itself may be renamed or deleted; its target stays.
  EXPECT_FALSE(rename("flag4.tmp", "flag4").carry);
  EXPECT_FALSE(remove("flag4").carry);
  const std::vector<unsigned char> secret = dir.read("outside/secret");
  EXPECT_EQ(std::string(secret.begin(), secret.end()), "keep out");
  EXPECT_FALSE(fs::exists(dir / "outside" / "new.bin"));
}

// 5Bh makes a file only where nothing stands: what a save's temporary file is made with, so
// that a link planted at its name leads the save nowhere.
TEST_P(DosFileNamesTest, CreateNewRefusesATakenNameALinkIncluded) {
  Regs r = named(0x5B, "fresh.bin");
  ASSERT_FALSE(r.carry) << r.ax;
  io_call(0x3E, r.ax, 0);
  EXPECT_TRUE(contents("game/fresh.bin").has_value());
  for (const char* taken : {"fresh.bin", "TEXT.TXT", "sub"}) {
    r = named(0x5B, taken);
    EXPECT_TRUE(r.carry) << taken;
    EXPECT_EQ(r.ax, dos_error::file_exists) << taken;
  }
  EXPECT_EQ(contents("game/text.txt")->size(), 11u);
  if (GetParam()) return;  // files in memory have no links
  add("save/flag5", {'o', 'l', 'd'});
  std::filesystem::create_symlink("flag5", dir / "save" / "flag7.tmp");
  r = named(0x5B, "flag7.tmp");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::file_exists);
  EXPECT_EQ(contents("save/flag5"), (std::vector<unsigned char>{'o', 'l', 'd'}));
  EXPECT_EQ(dos.open_files(), 0);
}

// The program sees DOS's error codes; the host's reason goes beside them for the messages.
TEST_P(DosFileNamesTest, AFailureKeepsTheHostsReason) {
  if (GetParam()) GTEST_SKIP() << "files in memory give no reasons";
  ASSERT_EQ(mkfifo((dir / "game" / "pipe").c_str(), 0600), 0);
  struct Case {
    std::function<Regs()> call;
    uint16_t error;
    std::string reason;
  };
  const Case cases[] = {
      {[&] { return create("sub"); }, dos_error::access_denied, "a directory is in the way"},
      {[&] { return open("pipe", 2); }, dos_error::access_denied,
       "it is no regular file (a device, a FIFO or a socket)"},
      {[&] { return create("nodir\\x.bin"); }, dos_error::path_not_found,
       "no such file or directory"},
      {[&] { return remove("sub"); }, dos_error::access_denied, "a directory is in the way"},
  };
  for (const Case& c : cases) {
    const Regs r = c.call();
    EXPECT_TRUE(r.carry) << c.reason;
    EXPECT_EQ(r.ax, c.error) << c.reason;
    EXPECT_EQ(dos.host_failure(), c.reason);
  }
  const Regs ok = create("ok.bin");
  EXPECT_FALSE(ok.carry);
  EXPECT_EQ(dos.host_failure(), "");
  io_call(0x3E, ok.ax, 0);
}

INSTANTIATE_TEST_SUITE_P(Directories, DosFileNamesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InMemory" : "OnTheHost";
                         });

TEST_P(DosTest, SuccessClearsACarryLeftFromBefore) {
  Regs r;
  r.carry = true;
  r.ax = 0x3D00;
  put_string(name_at, std::string("DATA.BIN") + '\0');
  r.ds = data_seg;
  r.dx = name_at;
  r = int21(r);
  EXPECT_FALSE(r.carry);
}

TEST_P(DosTest, HandlesRunOutAfterNineteen) {
  for (uint16_t expected = 5; expected < Dos::max_handles; ++expected) {
    const Regs r = open("DATA.BIN");
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, expected);
  }
  Regs r = open("DATA.BIN");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::too_many_open_files);

  io_call(0x3E, 7, 0);
  r = open("text.txt");
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 7);  // the lowest free one
  EXPECT_EQ(dos.open_files(), Dos::max_handles - 5);
}

TEST_P(DosTest, ConsoleOutput) {
  Regs r;
  r.ax = 0x0200;
  r.dx = 'Z';
  int21(r);

  put_string(0x300, "line$not this");
  r.ax = 0x0900;
  r.ds = data_seg;
  r.dx = 0x300;
  int21(r);

  put_string(buffer_at, "out");
  r = io_call(0x40, 1, 3);
  EXPECT_EQ(r.ax, 3);
  put_string(buffer_at, "err");
  r = io_call(0x40, 2, 3);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(host.console, "Zlineouterr");

  // Standard input has nothing to read.
  r = io_call(0x3F, 0, 10);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
}

TEST_P(DosTest, UnterminatedStringStopsAtTheGuard) {
  for (uint32_t i = 0; i < 0x10000; ++i) memory.write8(0x3000, static_cast<uint16_t>(i), 'x');
  Regs r;
  r.ax = 0x0900;
  r.ds = 0x3000;
  int21(r);
  EXPECT_EQ(host.console, std::string(4096, 'x'));
}

TEST_P(DosTest, TerminateRecordsTheExitCode) {
  EXPECT_FALSE(dos.exit_code().has_value());
  call(0x4C, 3);
  EXPECT_EQ(dos.exit_code(), 3);
}

TEST_P(DosTest, SetAndGetVector) {
  Regs r;
  r.ax = 0x2509;
  r.ds = 0x1234;
  r.dx = 0x5678;
  int21(r);
  EXPECT_EQ(interrupts.get_vector(0x09), (FarPtr{0x5678, 0x1234}));
  r = call(0x35, 0x09);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
}

TEST_P(DosTest, ReadKeyTakesABufferedKey) {
  wire.press(scan_a);
  const Regs r = call(0x07);
  EXPECT_EQ(r.al(), 'a');
  EXPECT_EQ(host.key_waits, 0);
  EXPECT_EQ(keyboard.buffered_keys(), 0);
}

TEST_P(DosTest, ReadKeyWaitsForTheHostOnce) {
  // The host returns when a key may have come; a wait that brings none ends with AL = 0.
  host.on_key_wait = [this](host::Machine& m) {
    if (host.key_waits == 1) static_cast<KeyWire&>(m).press(scan_b);
    return host::HostRequest::none;
  };
  EXPECT_EQ(call(0x07).al(), 'b');
  EXPECT_EQ(host.key_waits, 1);
  EXPECT_EQ(call(0x07).al(), 0);
  EXPECT_EQ(host.key_waits, 2);
}

TEST_P(DosTest, ReadKeyGivesUpWhenTheHostEnds) {
  host.on_key_wait = [](host::Machine&) { return host::HostRequest::quit; };
  Regs r;
  r.ax = 0x07FF;
  r = int21(r);
  EXPECT_EQ(r.al(), 0);
  EXPECT_EQ(host.key_waits, 1);
}

TEST_P(DosTest, FlushThenReadKeyIgnoresTypedAheadKeys) {
  wire.press(scan_a);
  host.on_key_wait = [](host::Machine& m) {
    static_cast<KeyWire&>(m).press(scan_b);
    return host::HostRequest::none;
  };
  const Regs r = call(0x0C, 0x07);
  EXPECT_EQ(r.al(), 'b');
  EXPECT_EQ(host.key_waits, 1);

  wire.press(scan_a);
  call(0x0C, 0x00);  // flush only
  EXPECT_EQ(keyboard.buffered_keys(), 0);
  EXPECT_EQ(host.key_waits, 1);
}

TEST_P(DosTest, DirectConsoleAndEcho) {
  Regs r;
  r.ax = 0x0600;
  r.dx = 0x00FF;
  r = int21(r);
  EXPECT_TRUE(r.zero);  // no key, and no waiting for one
  EXPECT_EQ(host.key_waits, 0);

  wire.press(scan_a);
  r = int21(r);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.al(), 'a');

  wire.press(scan_a);
  r.ax = 0x0C06;  // the flush comes first
  r = int21(r);
  EXPECT_TRUE(r.zero);

  r.ax = 0x0600;
  r.dx = 'Q';
  int21(r);
  wire.press(scan_b);
  r = call(0x01);
  EXPECT_EQ(r.al(), 'b');
  EXPECT_EQ(host.console, "Qb");
}

TEST_P(DosTest, CommandTail) {
  dos.set_command_tail("/x game");
  EXPECT_EQ(memory.read8(Dos::psp_segment, 0x80), 7);
  std::string text;
  for (uint16_t i = 0; i < 7; ++i)
    text.push_back(static_cast<char>(memory.read8(Dos::psp_segment, 0x81 + i)));
  EXPECT_EQ(text, "/x game");
  EXPECT_EQ(memory.read8(Dos::psp_segment, 0x88), 0x0D);

  dos.set_command_tail(std::string(200, 'y'));
  EXPECT_EQ(memory.read8(Dos::psp_segment, 0x80), 126);
  EXPECT_EQ(memory.read8(Dos::psp_segment, 0x81 + 125), 'y');
  EXPECT_EQ(memory.read8(Dos::psp_segment, 0xFF), 0x0D);
}

INSTANTIATE_TEST_SUITE_P(Directories, DosTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "InMemory" : "OnTheHost";
                         });

}  // namespace
}  // namespace velmo::platform
