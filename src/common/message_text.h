#pragma once
// How messages show values: outside input made safe for a terminal, and numbers in hex. Every
// message of the engine, the hosts, the tools and the command line goes through these, so that
// a file name from a script or a line of an events file can neither drive the terminal nor
// flood it, and hex always reads the same.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace velmo {

// Longest piece of outside input a message shows by default.
inline constexpr size_t message_field_max = 200;

// `text` as a message may show it: valid UTF-8 stays as it is, except that control characters
// (C0, DEL, C1) are escaped as \n, \t, \r, \0 or \xHH, and so is every byte that is no part of
// valid UTF-8. After `max` bytes of input the rest is cut and "... (N bytes)" tells the size.
std::string printable(std::string_view text, size_t max = message_field_max);

// "0x" and `v` in upper-case hex, at least `digits` digits: 0x8A, 0x0102.
std::string hex(unsigned v, int digits = 1);

// Bytes as they stand in memory, each as hex() of two digits: "0x04 0x21".
std::string hex_bytes(std::span<const uint8_t> bytes);
std::string hex_bytes(std::initializer_list<uint8_t> bytes);

}  // namespace velmo
