#pragma once
// The DOS services the engine calls on INT 21h: 02h (character out), 07h (read key without
// echo; 01h echoes, 08h is 07h, 06h with DL = FFh takes a key without waiting), 09h (print a
// "$"-terminated string), 0Ch (flush the key buffer, then the function in AL if it is 01h,
// 06h, 07h or 08h; 0Ah only flushes), 25h/35h (set/get vector), 30h (version), 3Ch/3Dh/3Eh/
// 3Fh/40h/42h (create, open, close, read, write, seek on handles), 41h (delete), 56h (rename,
// replacing a file of the new name), 5Bh (create a new file, failing if the name is taken),
// 4Ch (terminate). Errors set the
// carry flag with the DOS error code in AX. Handles 0 to 4 are the standard devices; 1 and 2
// write to the host console. Files are those of the game directory (see dos_path.h), found
// through a DosDirectory (dos_files.h): the host's directories unless the config gives one.
// The program segment prefix at psp_segment holds the command tail at offset 80h.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "platform/bios_keyboard.h"
#include "platform/dos_files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/part.h"

namespace velmo::platform {

namespace dos_error {
inline constexpr uint16_t invalid_function = 1;
inline constexpr uint16_t file_not_found = 2;
inline constexpr uint16_t path_not_found = 3;
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;
inline constexpr uint16_t invalid_handle = 6;
inline constexpr uint16_t invalid_access = 12;
inline constexpr uint16_t not_same_device = 0x11;
inline constexpr uint16_t file_exists = 0x50;
}  // namespace dos_error

struct DosConfig {
  std::filesystem::path game_dir = ".";
  std::filesystem::path save_dir;  // empty: the game directory
  // Where names lead instead of the two directories above (files in memory, say).
  std::shared_ptr<DosDirectory> directory;
  std::ostream* diagnostics = nullptr;  // messages about refused names; default std::cerr
};

class Dos {
 public:
  static constexpr FarPtr entry{0x0010, 0x0C70};
  static constexpr uint16_t psp_segment = 0x0D00;
  static constexpr int max_handles = 20;

  Dos(const DosConfig& config, Memory& memory, Interrupts& interrupts, BiosKeyboard& keyboard,
      host::Host& host);
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  void install();
  // Writes the command tail into the PSP: length byte at 80h, the text, CR. At most 126
  // characters are kept, as DOS keeps them.
  void set_command_tail(const std::string& tail);

  // Set once the program has called function 4Ch.
  std::optional<uint8_t> exit_code() const { return exit_code_; }
  int open_files() const;

  // The exit code and the last host failure; a start state has no open files.
  void keep_start_state();
  // Closes every file and brings back the kept state.
  void restart();
  void write_state(StateWriter& out) const;
  // The handles must stand open or closed as they are here: an open file's host handle is not
  // in the bytes.
  void read_state(StateReader& in);

  // The host's reason for the last file service that failed ("no space is left on the disk"),
  // beside the DOS error code in AX; empty when the last one succeeded or the host gave none.
  const std::string& host_failure() const { return host_failure_; }

  // Where the program's file names lead.
  DosDirectory& directory() const { return *directory_; }

  // The host machine, for the DOS key wait.
  void set_machine(host::Machine* machine) { machine_ = machine; }

 private:
  static void service(void* self, Regs& r);
  int free_handle() const;
  void open(Regs& r);
  void create(Regs& r);
  void create_new(Regs& r);
  void opened(Regs& r, DosOpenResult result, uint8_t access, std::string name);
  void remove(Regs& r);
  void rename(Regs& r);
  void close(Regs& r);
  void read(Regs& r);
  void write(Regs& r);
  void seek(Regs& r);
  void read_key(Regs& r);
  void direct_console(Regs& r);
  void echo(uint8_t c);
  void print_string(const Regs& r);
  std::string read_name(uint16_t segment, uint16_t offset);

  struct OpenFile {
    std::unique_ptr<DosFile> file;
    uint8_t access = 0;  // 0 read, 1 write, 2 both
    std::string name;    // as the program named it: a load opens it again
  };
  // The open file behind a handle, or nullptr for a standard device or a closed handle.
  OpenFile* file(uint16_t handle);

  std::shared_ptr<DosDirectory> directory_;
  Memory& memory_;
  Interrupts& interrupts_;
  BiosKeyboard& keyboard_;
  host::Host& host_;
  host::Machine* machine_ = nullptr;
  std::array<OpenFile, max_handles> files_{};
  std::optional<uint8_t> exit_code_;
  std::string host_failure_;
  struct Kept {
    std::optional<uint8_t> exit_code;
    std::string host_failure;
  };
  Kept kept_;
};

}  // namespace velmo::platform
