#include "platform/dos.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

namespace velmo::platform {
namespace {

constexpr int first_file_handle = 5;
// Seeking before the start of a file.
constexpr uint16_t seek_error = 0x19;
constexpr std::size_t max_print = 4096;
// Longer than any name the resolver keeps, so that its own limit is the one that counts.
constexpr std::size_t max_name_read = 128;

void fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.carry = true;
}

// Whether two of the program's names mean the same file, however each is spelt.
bool same_dos_file(const std::optional<DosName>& a, std::string_view b) {
  const std::optional<DosName> other = parse_dos_name(b);
  return a && other && a->in_save_dir == other->in_save_dir &&
         std::equal(a->parts.begin(), a->parts.end(), other->parts.begin(), other->parts.end(),
                    same_dos_component);
}

}  // namespace

Dos::Dos(const DosConfig& config, Memory& memory, Interrupts& interrupts, BiosKeyboard& keyboard,
         host::Host& host)
    : directory_(config.directory != nullptr
                     ? config.directory
                     : std::make_shared<HostDirectory>(config.game_dir, config.save_dir,
                                                       config.diagnostics)),
      memory_(memory),
      interrupts_(interrupts),
      keyboard_(keyboard),
      host_(host) {}

void Dos::keep_start_state() {
  if (open_files() != 0) throw std::logic_error("a restart point needs every file closed");
  kept_ = {exit_code_, host_failure_};
}

void Dos::restart() {
  for (OpenFile& f : files_) f = {};
  exit_code_ = kept_.exit_code;
  host_failure_ = kept_.host_failure;
}

// An open file is its name, access and position: a load opens the file on the host again, as
// it now stands there.
void Dos::write_state(StateWriter& out) const {
  for (const OpenFile& f : files_) {
    out.put(f.file != nullptr);
    out.put(f.access);
    if (f.file == nullptr) continue;
    out.put_text(f.name);
    out.put(f.file->position());
  }
  out.put(exit_code_.has_value());
  out.put(exit_code_.value_or(0));
  out.put_text(host_failure_);
}

void Dos::read_state(StateReader& in) {
  for (OpenFile& f : files_) {
    f = {};
    const bool open = in.get<bool>();
    in.get(f.access);
    if (f.access > 2) throw StateDamaged("a file has no such access");
    if (!open) continue;
    f.name = in.get_text();
    const auto position = in.get<int64_t>();
    f.file = directory_->open(f.name, f.access).file;
    if (f.file == nullptr || !f.file->seek(position)) {
      f.file.reset();
      throw StateDamaged("the file " + f.name + " it had open cannot be opened again here");
    }
  }
  const bool exited = in.get<bool>();
  const auto code = in.get<uint8_t>();
  exit_code_ = exited ? std::optional<uint8_t>(code) : std::nullopt;
  host_failure_ = in.get_text();
}

void Dos::install() {
  interrupts_.install_routine(entry, &Dos::service, this);
  interrupts_.set_vector(0x21, entry);
}

void Dos::set_command_tail(const std::string& tail) {
  const std::size_t length = std::min<std::size_t>(tail.size(), 126);
  memory_.write8(psp_segment, 0x80, static_cast<uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) {
    memory_.write8(psp_segment, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(tail[i]));
  }
  memory_.write8(psp_segment, static_cast<uint16_t>(0x81 + length), 0x0D);
}

int Dos::open_files() const {
  int n = 0;
  for (const OpenFile& f : files_) n += f.file != nullptr ? 1 : 0;
  return n;
}

void Dos::service(void* self, Regs& r) {
  Dos& dos = *static_cast<Dos*>(self);
  switch (r.ah()) {
    case 0x01:
      dos.read_key(r);
      if (r.al() != 0) dos.echo(r.al());
      break;
    case 0x02:
      dos.echo(r.dl());
      r.set_al(r.dl());
      break;
    case 0x06:
      dos.direct_console(r);
      break;
    case 0x07:
    case 0x08:
      dos.read_key(r);
      break;
    case 0x09:
      dos.print_string(r);
      break;
    case 0x0C:
      dos.keyboard_.flush();
      // Buffered line input (0Ah) has no user in the engine: it only flushes.
      if (r.al() == 0x01 || r.al() == 0x06 || r.al() == 0x07 || r.al() == 0x08) {
        r.set_ah(r.al());
        service(self, r);
      }
      break;
    case 0x25:
      dos.interrupts_.set_vector(r.al(), FarPtr{r.dx, r.ds});
      break;
    case 0x30:
      r.ax = 0x0005;
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x35: {
      const FarPtr p = dos.interrupts_.get_vector(r.al());
      r.es = p.segment;
      r.bx = p.offset;
      break;
    }
    case 0x3C:
      dos.create(r);
      break;
    case 0x3D:
      dos.open(r);
      break;
    case 0x3E:
      dos.close(r);
      break;
    case 0x3F:
      dos.read(r);
      break;
    case 0x40:
      dos.write(r);
      break;
    case 0x41:
      dos.remove(r);
      break;
    case 0x42:
      dos.seek(r);
      break;
    case 0x56:
      dos.rename(r);
      break;
    case 0x5B:
      dos.create_new(r);
      break;
    case 0x4C:
      dos.exit_code_ = r.al();
      break;
    default:
      fail(r, dos_error::invalid_function);
      break;
  }
}

// The wait of a fatal message: nothing else runs until a key comes or the host gives up.
void Dos::read_key(Regs& r) {
  // The host waits until a key may have come (the window host) or not at all (headless); a
  // key wait that finds nothing afterwards ends with AL = 0 rather than spinning.
  std::optional<uint16_t> key = keyboard_.read_key();
  if (!key && machine_ != nullptr && host_.wait_for_key(*machine_) == host::HostRequest::none) {
    key = keyboard_.read_key();
  }
  r.set_al(key ? static_cast<uint8_t>(*key) : uint8_t{0});
}

// Function 06h: DL = FFh takes a key if there is one (ZF set when there is none), any other
// DL is written out.
void Dos::direct_console(Regs& r) {
  if (r.dl() != 0xFF) {
    echo(r.dl());
    r.set_al(r.dl());
    return;
  }
  const std::optional<uint16_t> key = keyboard_.read_key();
  r.zero = !key;
  r.set_al(key ? static_cast<uint8_t>(*key) : 0);
}

void Dos::echo(uint8_t c) {
  const char ch = static_cast<char>(c);
  host_.console_write(std::string_view(&ch, 1));
}

void Dos::print_string(const Regs& r) {
  std::string text;
  uint16_t offset = r.dx;
  while (text.size() < max_print) {
    const uint8_t c = memory_.read8(r.ds, offset++);
    if (c == '$') break;
    text.push_back(static_cast<char>(c));
  }
  host_.console_write(text);
}

std::string Dos::read_name(uint16_t segment, uint16_t offset) {
  std::string name;
  while (name.size() < max_name_read) {
    const uint8_t c = memory_.read8(segment, offset++);
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

Dos::OpenFile* Dos::file(uint16_t handle) {
  if (handle >= max_handles) return nullptr;
  OpenFile& f = files_[handle];
  return f.file != nullptr ? &f : nullptr;
}

int Dos::free_handle() const {
  int handle = first_file_handle;
  while (handle < max_handles && files_[static_cast<std::size_t>(handle)].file != nullptr) {
    ++handle;
  }
  return handle;
}

void Dos::opened(Regs& r, DosOpenResult result, uint8_t access, std::string name) {
  if (result.file == nullptr) {
    host_failure_ = directory_->failure();
    return fail(r, result.error);
  }
  const int handle = free_handle();
  files_[static_cast<std::size_t>(handle)] = {std::move(result.file), access, std::move(name)};
  r.ax = static_cast<uint16_t>(handle);
  r.carry = false;
}

void Dos::open(Regs& r) {
  host_failure_.clear();
  // Bits 4 to 7 carry sharing and inheritance, which a single program never notices.
  const uint8_t access = r.al() & 0x07;
  if (access > 2) return fail(r, dos_error::invalid_access);
  if (free_handle() == max_handles) return fail(r, dos_error::too_many_open_files);
  const std::string name = read_name(r.ds, r.dx);
  opened(r, directory_->open(name, access), access, name);
}

// The attributes in CX (read-only, hidden, system) mean nothing on the host.
void Dos::create(Regs& r) {
  host_failure_.clear();
  if (free_handle() == max_handles) return fail(r, dos_error::too_many_open_files);
  const std::string name = read_name(r.ds, r.dx);
  opened(r, directory_->create(name), 2, name);
}

void Dos::create_new(Regs& r) {
  host_failure_.clear();
  if (free_handle() == max_handles) return fail(r, dos_error::too_many_open_files);
  const std::string name = read_name(r.ds, r.dx);
  opened(r, directory_->create_new(name), 2, name);
}

void Dos::remove(Regs& r) {
  host_failure_.clear();
  const uint16_t error = directory_->remove(read_name(r.ds, r.dx));
  if (error != 0) {
    host_failure_ = directory_->failure();
    return fail(r, error);
  }
  r.carry = false;
}

// DS:DX the old name, ES:DI the new one. Unlike the DOS of old, an existing file of the new
// name is replaced, in one step: what a save needs to put its new file in place.
// A file open under the old name stays open (the host keeps it) and is that file under the new
// name from now on: a load opens it again as the new name.
void Dos::rename(Regs& r) {
  host_failure_.clear();
  const std::string from = read_name(r.ds, r.dx);
  const std::string to = read_name(r.es, r.di);
  const uint16_t error = directory_->rename(from, to);
  if (error != 0) {
    host_failure_ = directory_->failure();
    return fail(r, error);
  }
  const std::optional<DosName> renamed = parse_dos_name(from);
  for (OpenFile& f : files_) {
    if (f.file != nullptr && same_dos_file(renamed, f.name)) f.name = to;
  }
  r.carry = false;
}

void Dos::close(Regs& r) {
  if (r.bx < first_file_handle) {
    r.carry = false;
    return;
  }
  OpenFile* f = file(r.bx);
  if (f == nullptr) return fail(r, dos_error::invalid_handle);
  *f = {};
  r.carry = false;
}

void Dos::read(Regs& r) {
  if (r.bx < first_file_handle) {
    // The standard devices have nothing to give a program that runs without a console.
    r.ax = 0;
    r.carry = false;
    return;
  }
  OpenFile* f = file(r.bx);
  if (f == nullptr) return fail(r, dos_error::invalid_handle);
  if (f->access == 1) return fail(r, dos_error::access_denied);

  std::vector<uint8_t> buffer(r.cx);
  const std::size_t got = f->file->read(buffer);
  // Through the memory bus, so that a read into the EMS frame or the VGA window lands there.
  memory_.write_block(r.ds, r.dx, std::span<const uint8_t>(buffer.data(), got));
  r.ax = static_cast<uint16_t>(got);
  r.carry = false;
}

void Dos::write(Regs& r) {
  std::vector<uint8_t> buffer(r.cx);
  memory_.read_block(r.ds, r.dx, buffer);

  if (r.bx < first_file_handle) {
    if (r.bx == 1 || r.bx == 2) {
      host_.console_write(
          std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    }
    r.ax = r.cx;
    r.carry = false;
    return;
  }
  OpenFile* f = file(r.bx);
  if (f == nullptr) return fail(r, dos_error::invalid_handle);
  if (f->access == 0) return fail(r, dos_error::access_denied);

  const std::size_t put = f->file->write(buffer);
  // DOS tells a full disk by a short count alone; the host says why.
  host_failure_ = put < buffer.size() ? f->file->failure() : std::string();
  r.ax = static_cast<uint16_t>(put);
  r.carry = false;
}

void Dos::seek(Regs& r) {
  const uint8_t method = r.al();
  if (method > 2) return fail(r, dos_error::invalid_function);
  if (r.bx < first_file_handle) {
    r.ax = 0;
    r.dx = 0;
    r.carry = false;
    return;
  }
  OpenFile* f = file(r.bx);
  if (f == nullptr) return fail(r, dos_error::invalid_handle);

  const auto distance = static_cast<int32_t>((uint32_t{r.cx} << 16) | r.dx);
  int64_t base = 0;
  if (method == 1) {
    base = f->file->position();
  } else if (method == 2) {
    base = f->file->size();
  }
  const int64_t target = base + distance;
  if (base < 0 || target < 0 || target > int64_t{0xFFFFFFFF}) return fail(r, seek_error);
  if (!f->file->seek(target)) return fail(r, seek_error);
  r.ax = static_cast<uint16_t>(target);
  r.dx = static_cast<uint16_t>(target >> 16);
  r.carry = false;
}

}  // namespace velmo::platform
