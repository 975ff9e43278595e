#include "app/state_packing.h"

#include <algorithm>
#include <stdexcept>

namespace velmo::app {

namespace {

// A control byte below 128 is followed by that many bytes plus one, as they stand; one from 128
// on by one byte that stands for (control - 128 + min_run) copies of itself.
constexpr std::size_t max_literal = 128;
constexpr std::size_t min_run = 3;
constexpr std::size_t max_run = 127 + min_run;

std::size_t run_at(std::span<const uint8_t> b, std::size_t at) {
  std::size_t n = 1;
  while (at + n < b.size() && n < max_run && b[at + n] == b[at]) ++n;
  return n;
}

}  // namespace

std::vector<uint8_t> pack_bytes(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() / 4 + 16);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t run = run_at(bytes, at);
    if (run >= min_run) {
      out.push_back(static_cast<uint8_t>(128 + run - min_run));
      out.push_back(bytes[at]);
      at += run;
      continue;
    }
    // Literal bytes up to the next run worth its two bytes.
    std::size_t end = at;
    while (end < bytes.size() && end - at < max_literal && run_at(bytes, end) < min_run) ++end;
    end = std::max(end, at + 1);
    out.push_back(static_cast<uint8_t>(end - at - 1));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
  return out;
}

std::vector<uint8_t> unpack_bytes(std::span<const uint8_t> packed) {
  std::vector<uint8_t> out;
  std::size_t at = 0;
  while (at < packed.size()) {
    const uint8_t control = packed[at++];
    if (control >= 128) {
      if (at >= packed.size()) throw std::runtime_error("packed bytes end in a run");
      out.insert(out.end(), std::size_t{control} - 128 + min_run, packed[at++]);
      continue;
    }
    const std::size_t n = std::size_t{control} + 1;
    if (packed.size() - at < n) throw std::runtime_error("packed bytes end early");
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
               packed.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return out;
}

}  // namespace velmo::app
