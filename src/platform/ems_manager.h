#pragma once
// An expanded memory manager on INT 67h. Its device header lies in conventional
// memory with the name "EMMXXXX0" at offset 10 of the segment that the INT 67h vector points
// into, which is how programs detect it. Functions 40h (status), 41h (page frame segment in
// BX), 42h (BX free pages, DX total pages), 43h (allocate BX pages, handle in DX), 44h (map
// logical page BX of handle DX into physical page AL; BX = FFFFh unmaps) and 45h (deallocate
// handle DX). Status in AH, 0 for success. The frame of four 16 KiB physical pages is a memory
// window; an unmapped physical page reads FFh and ignores writes.
// For tests every function can be made to fail with a chosen status, and the mapping of one
// physical page can be refused.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/part.h"
#include "platform/zeroed_block.h"

namespace velmo::platform {

struct EmsConfig {
  bool present = true;
  uint16_t total_pages = 16;
  uint16_t free_pages = 16;  // at most total_pages
  uint16_t frame_segment = 0xD000;
  // Status returned by function 40h + i instead of doing its work; 0 means "work normally".
  std::array<uint8_t, 6> forced_status{};
  // A physical page (0 to 3) whose mapping fails with status 8Bh; -1 for none.
  int refuse_physical_page = -1;
};

class EmsManager : public MemoryWindow {
 public:
  static constexpr uint16_t page_size = 0x4000;
  static constexpr uint16_t driver_segment = 0x0C00;
  static constexpr FarPtr entry{0x0040, driver_segment};

  explicit EmsManager(const EmsConfig& config);
  // Its address is registered as a routine's context and as a memory window.
  EmsManager(const EmsManager&) = delete;
  EmsManager& operator=(const EmsManager&) = delete;
  EmsManager(EmsManager&&) = delete;
  EmsManager& operator=(EmsManager&&) = delete;
  // Writes the device header, installs INT 67h and claims the frame. Does nothing when the
  // configuration says no manager is present.
  void install(Memory& memory, Interrupts& interrupts);

  // Keeps the handles and mappings as they stand (the pages must not have been written yet);
  // restart() brings them back and zeroes the pages written since, and only those.
  void keep_start_state();
  void restart();
  void write_state(StateWriter& out) const;
  // Every page counts as written afterwards; a page or mapping that leads outside the pages
  // is refused.
  void read_state(StateReader& in);

  uint8_t window_read(uint32_t offset) override;
  void window_write(uint32_t offset, uint8_t value) override;

  // Inspection for tests.
  int allocated_pages() const;
  int open_handles() const;
  // Logical page mapped into a physical page as (handle, page), or handle -1 when unmapped.
  std::pair<int, int> mapping(int physical_page) const;

 private:
  static void service(void* self, Regs& r);
  struct Handle {
    bool open = false;
    std::vector<int> pages;  // indices into storage_ pages
  };
  struct Mapping {
    int handle = -1;
    int logical = 0;
  };
  uint8_t* frame_byte(uint32_t offset);
  // An open handle of a program, or nullptr.
  Handle* handle(uint16_t number);
  uint8_t allocate(Regs& r);
  uint8_t map(Regs& r);
  uint8_t deallocate(Regs& r);

  EmsConfig config_;
  std::size_t storage_size() const { return std::size_t{config_.total_pages} * page_size; }
  std::span<uint8_t> storage() { return {storage_.get(), storage_size()}; }
  std::span<const uint8_t> storage() const { return {storage_.get(), storage_size()}; }
  ZeroedBytes storage_;
  std::vector<bool> page_used_;
  std::vector<Handle> handles_;
  std::array<Mapping, 4> frame_{};
  std::vector<uint8_t> page_written_;  // per page of storage_: 1 once written
  struct Kept {
    std::vector<bool> page_used;
    std::vector<Handle> handles;
    std::array<Mapping, 4> frame{};
  };
  Kept kept_;
};

}  // namespace velmo::platform
