#include "platform/ems_manager.h"

#include <stdexcept>

#include <algorithm>
#include <string_view>

namespace velmo::platform {
namespace {

namespace ems_status {
constexpr uint8_t ok = 0x00;
constexpr uint8_t bad_handle = 0x83;
constexpr uint8_t bad_function = 0x84;
constexpr uint8_t no_handles = 0x85;
constexpr uint8_t more_than_total = 0x87;
constexpr uint8_t more_than_free = 0x88;
constexpr uint8_t zero_pages = 0x89;
constexpr uint8_t logical_out_of_range = 0x8A;
constexpr uint8_t physical_out_of_range = 0x8B;
}  // namespace ems_status

constexpr int physical_pages = 4;
// Handle 0 belongs to the system; programs get 1 to 254.
constexpr std::size_t max_handles = 255;
constexpr uint16_t unmap_page = 0xFFFF;

}  // namespace

EmsManager::EmsManager(const EmsConfig& config)
    : config_(config),
      storage_(zeroed_bytes(std::size_t{config.total_pages} * page_size)),
      page_used_(config.total_pages, false),
      handles_(1) {
  // Pages that other programs hold: in use, but by no handle of ours.
  const uint16_t taken = config.total_pages - std::min(config.free_pages, config.total_pages);
  std::fill_n(page_used_.begin(), taken, true);
  page_written_.assign(config.total_pages, 0);
}

void EmsManager::install(Memory& memory, Interrupts& interrupts) {
  if (!config_.present) return;
  // A character device header: no next driver, attributes, then the name that programs look
  // for at offset 10 of the INT 67h segment.
  memory.write_far(driver_segment, 0, FarPtr{0xFFFF, 0xFFFF});
  memory.write16(driver_segment, 4, 0xC000);
  constexpr std::string_view name = "EMMXXXX0";
  for (std::size_t i = 0; i < name.size(); ++i) {
    memory.write8(driver_segment, static_cast<uint16_t>(10 + i), static_cast<uint8_t>(name[i]));
  }
  interrupts.install_routine(entry, &EmsManager::service, this);
  interrupts.set_vector(0x67, entry);
  memory.map_window(linear(config_.frame_segment, 0), 0x10000, this);
}

uint8_t* EmsManager::frame_byte(uint32_t offset) {
  const uint32_t physical = offset / page_size;
  if (physical >= physical_pages) return nullptr;
  const Mapping& m = frame_[physical];
  if (m.handle < 0) return nullptr;
  const int page =
      handles_[static_cast<std::size_t>(m.handle)].pages[static_cast<std::size_t>(m.logical)];
  return &storage_[static_cast<std::size_t>(page) * page_size + offset % page_size];
}

uint8_t EmsManager::window_read(uint32_t offset) {
  const uint8_t* b = frame_byte(offset);
  return b != nullptr ? *b : 0xFF;
}

void EmsManager::window_write(uint32_t offset, uint8_t value) {
  if (uint8_t* b = frame_byte(offset)) {
    *b = value;
    page_written_[static_cast<std::size_t>(b - storage_.get()) / page_size] = 1;
  }
}

void EmsManager::keep_start_state() {
  if (std::find(page_written_.begin(), page_written_.end(), 1) != page_written_.end()) {
    throw std::logic_error("a restart point needs untouched pages");
  }
  kept_ = {page_used_, handles_, frame_};
}

void EmsManager::restart() {
  page_used_ = kept_.page_used;
  handles_ = kept_.handles;
  frame_ = kept_.frame;
  for (std::size_t page = 0; page < page_written_.size(); ++page) {
    if (page_written_[page] == 0) continue;
    std::fill_n(storage_.get() + static_cast<std::ptrdiff_t>(page * page_size), page_size,
                uint8_t{0});
    page_written_[page] = 0;
  }
}

void EmsManager::write_state(StateWriter& out) const {
  out.put_bytes(storage());
  for (bool used : page_used_) out.put(used);
  out.put(static_cast<uint32_t>(handles_.size()));
  for (const Handle& h : handles_) {
    out.put(h.open);
    out.put(static_cast<uint32_t>(h.pages.size()));
    for (int page : h.pages) out.put(page);
  }
  for (const Mapping& m : frame_) {
    out.put(m.handle);
    out.put(m.logical);
  }
}

void EmsManager::read_state(StateReader& in) {
  in.get_bytes(storage());
  std::fill(page_written_.begin(), page_written_.end(), uint8_t{1});
  for (std::size_t i = 0; i < page_used_.size(); ++i) page_used_[i] = in.get<bool>();
  const auto pages = static_cast<int>(page_written_.size());
  // A handle takes at least its flag and its count.
  handles_.resize(in.get_count(5));
  for (Handle& h : handles_) {
    in.get(h.open);
    h.pages.resize(in.get_count(sizeof(int)));
    for (int& page : h.pages) {
      in.get(page);
      if (page < 0 || page >= pages) throw StateDamaged("a handle holds no such page");
    }
  }
  for (Mapping& m : frame_) {
    in.get(m.handle);
    in.get(m.logical);
    if (m.handle < 0) continue;
    if (static_cast<std::size_t>(m.handle) >= handles_.size() || m.logical < 0 ||
        static_cast<std::size_t>(m.logical) >=
            handles_[static_cast<std::size_t>(m.handle)].pages.size()) {
      throw StateDamaged("the frame maps no such page");
    }
  }
}

int EmsManager::allocated_pages() const {
  int n = 0;
  for (const Handle& h : handles_) n += h.open ? static_cast<int>(h.pages.size()) : 0;
  return n;
}

int EmsManager::open_handles() const {
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.open; }));
}

std::pair<int, int> EmsManager::mapping(int physical_page) const {
  if (physical_page < 0 || physical_page >= physical_pages) return {-1, 0};
  const Mapping& m = frame_[static_cast<std::size_t>(physical_page)];
  return {m.handle, m.logical};
}

void EmsManager::service(void* self, Regs& r) {
  EmsManager& ems = *static_cast<EmsManager*>(self);
  const uint8_t fn = r.ah();
  if (fn < 0x40 || fn > 0x45) {
    r.set_ah(ems_status::bad_function);
    return;
  }
  if (const uint8_t forced = ems.config_.forced_status[fn - 0x40u]; forced != 0) {
    r.set_ah(forced);
    return;
  }
  uint8_t status = ems_status::ok;
  switch (fn) {
    case 0x40:
      break;
    case 0x41:
      r.bx = ems.config_.frame_segment;
      break;
    case 0x42:
      r.bx = static_cast<uint16_t>(std::count(ems.page_used_.begin(), ems.page_used_.end(), false));
      r.dx = ems.config_.total_pages;
      break;
    case 0x43:
      status = ems.allocate(r);
      break;
    case 0x44:
      status = ems.map(r);
      break;
    case 0x45:
      status = ems.deallocate(r);
      break;
    default:
      break;
  }
  r.set_ah(status);
}

EmsManager::Handle* EmsManager::handle(uint16_t number) {
  if (number == 0 || number >= handles_.size() || !handles_[number].open) return nullptr;
  return &handles_[number];
}

uint8_t EmsManager::allocate(Regs& r) {
  const std::size_t wanted = r.bx;
  const auto free =
      static_cast<std::size_t>(std::count(page_used_.begin(), page_used_.end(), false));
  if (wanted > config_.total_pages) return ems_status::more_than_total;
  if (wanted > free) return ems_status::more_than_free;
  if (wanted == 0) return ems_status::zero_pages;

  std::size_t number = 1;
  while (number < handles_.size() && handles_[number].open) ++number;
  if (number == max_handles) return ems_status::no_handles;
  if (number == handles_.size()) handles_.emplace_back();

  Handle& h = handles_[number];
  h = {true, {}};
  for (std::size_t page = 0; h.pages.size() < wanted; ++page) {
    if (page_used_[page]) continue;
    page_used_[page] = true;
    h.pages.push_back(static_cast<int>(page));
  }
  r.dx = static_cast<uint16_t>(number);
  return ems_status::ok;
}

uint8_t EmsManager::map(Regs& r) {
  if (handle(r.dx) == nullptr) return ems_status::bad_handle;
  const int physical = r.al();
  if (physical >= physical_pages || physical == config_.refuse_physical_page) {
    return ems_status::physical_out_of_range;
  }
  Mapping& m = frame_[static_cast<std::size_t>(physical)];
  if (r.bx == unmap_page) {
    m = {};
    return ems_status::ok;
  }
  if (r.bx >= handles_[r.dx].pages.size()) return ems_status::logical_out_of_range;
  m = {r.dx, r.bx};
  return ems_status::ok;
}

uint8_t EmsManager::deallocate(Regs& r) {
  Handle* h = handle(r.dx);
  if (h == nullptr) return ems_status::bad_handle;
  for (int page : h->pages) page_used_[static_cast<std::size_t>(page)] = false;
  for (Mapping& m : frame_) {
    if (m.handle == r.dx) m = {};
  }
  *h = {};
  return ems_status::ok;
}

}  // namespace velmo::platform
