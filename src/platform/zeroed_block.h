// Zero-filled storage from calloc. The system hands out zeroed pages as they are first touched,
// so a start pays nothing for memory it has not touched yet (a value-initialised array or vector
// writes every byte up front) and a run pays only for what it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace velmo::platform {

struct FreeBlock {
  void operator()(void* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-no-malloc)
};

using ZeroedBytes = std::unique_ptr<uint8_t[], FreeBlock>;

inline ZeroedBytes zeroed_bytes(std::size_t size) {
  void* p = std::calloc(size == 0 ? 1 : size, 1);  // NOLINT(cppcoreguidelines-no-malloc)
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedBytes(static_cast<uint8_t*>(p));
}

// One object of an implicit-lifetime type (an array of bytes, an array of such arrays): calloc's
// zeroed bytes are that object, zero-filled.
template <typename T>
std::unique_ptr<T, FreeBlock> zeroed_object() {
  void* p = std::calloc(1, sizeof(T));  // NOLINT(cppcoreguidelines-no-malloc)
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T, FreeBlock>(static_cast<T*>(p));
}

}  // namespace velmo::platform
