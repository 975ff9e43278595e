#pragma once
// Opening a path beneath a directory and never outside it, whatever symbolic links inside it
// say: a link may lead elsewhere inside, but an absolute one, or one that climbs out with "..",
// is refused. The kernel does this itself where it has openat2 (RESOLVE_BENEATH); elsewhere the
// path is walked one component at a time without following links, each link read and checked.

#include <filesystem>

namespace velmo::platform {

enum class BeneathWalk : uint8_t {
  kernel_if_available,  // openat2 where the kernel has it, else components
  components,           // always the walk (so tests reach it on any kernel)
};

// `root` is an open directory descriptor, `relative` a relative path; `flags` and `mode` as for
// open(2) (with O_CREAT a missing last component is created). Returns a new descriptor, or
// -errno: -EXDEV when the path would lead out of the directory, -ELOOP after too many links.
int open_beneath(int root, const std::filesystem::path& relative, int flags,
                 BeneathWalk walk = BeneathWalk::kernel_if_available, unsigned mode = 0);

}  // namespace velmo::platform
