// Opens arbitrary bytes as archives 0 and 1 in the engine's two reader slots and loads members
// from them, then lists them with the archive tool. Whatever the bytes are, nothing may crash or
// raise a sanitizer report; a member load may write only its own bytes behind its destination,
// never more than the destination holds; the reader keeps no more than its two files open.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/resources/archive.h"
#include "fuzz_session.h"
#include "tools/archive/archive_file.h"

namespace {

namespace layout = velmo::engine::layout;
namespace ta = velmo::tools::archive;

// Member offsets are 32 bits, but a directory says all there is to say within a few pages.
constexpr size_t max_archive_bytes = 1 << 18;
// Loads per input: the first members of the directory and one name it does not hold.
constexpr size_t max_loads = 8;

struct Harness {
  FuzzSession fuzz;
  std::vector<uint8_t> before;
};

Harness* harness = nullptr;

void put_name(velmo::engine::Engine& e, const std::string& name) {
  const size_t n = std::min<size_t>(name.size(), 31);
  for (size_t i = 0; i < n; ++i) {
    e.ds.set_byte(static_cast<uint16_t>(layout::file_name_buffer + i),
                  static_cast<uint8_t>(name[i]));
  }
  e.ds.set_byte(static_cast<uint16_t>(layout::file_name_buffer + n), 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness = new Harness;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = *harness;
  h.fuzz.next();
  const std::vector<uint8_t> file(data, data + std::min(size, max_archive_bytes));
  h.fuzz.files->game["velm0.dat"] = file;
  // Slot 1 sees the same bytes from its second half on, so the slots hold different directories.
  h.fuzz.files->game["velm1.dat"].assign(
      file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2), file.end());

  velmo::engine::Engine& e = h.fuzz.session->engine();
  velmo::platform::Pc& pc = h.fuzz.session->pc();
  e.ds.set_byte(layout::archive_switch, 0xFF);
  velmo::engine::archive_open(e, 0, 0);
  velmo::engine::archive_open(e, 1, 1);

  std::vector<std::string> names;
  try {
    const ta::Listing listing = ta::list(file, 0x00);
    for (const auto& entry : listing.entries) {
      if (names.size() + 1 >= max_loads) break;
      names.push_back(entry.name);
      (void)ta::member_data(file, listing, entry);
    }
  } catch (const ta::ArchiveError&) {
  }
  names.emplace_back("no such member");

  const uint16_t segment = layout::data_bank_segment;
  const uint32_t window = uint32_t{segment} << 4;
  for (size_t i = 0; i < names.size(); ++i) {
    // A destination near the segment's end as often as not.
    const auto offset = static_cast<uint16_t>((i & 1) != 0 ? 0xFFFF - (size * 31 + i) % 512
                                                           : (size * 977 + i * 4099) & 0xFFFF);
    const uint32_t room = 0x10000u - offset;
    put_name(e, names[i]);
    const uint8_t* ram = pc.memory.low_ram();
    h.before.assign(ram + window, ram + window + 0x10000);
    velmo::engine::archive_read(e, {layout::file_name_buffer, layout::data_segment},
                                {offset, segment}, room);
    const uint16_t loaded = e.ds.word(layout::sb::loaded_size);
    if (loaded > room) std::abort();
    const uint32_t end = uint32_t{offset} + loaded;
    if (!std::equal(ram + window, ram + window + offset, h.before.begin())) std::abort();
    if (!std::equal(ram + window + end, ram + window + 0x10000, h.before.begin() + end)) {
      std::abort();
    }
  }
  if (pc.dos.open_files() > 2) std::abort();
  return 0;
}
