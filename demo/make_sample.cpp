// Writes the sample script that `velmo run` plays until the demo game exists: it computes the
// first twelve Fibonacci numbers into the script's own part of the state block, sets two flags,
// steps the text cursor over a line of text and draws a random number. Written out byte by
// byte; the script language will replace this.
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUTPUT\n");
    return 2;
  }
  const std::vector<uint8_t> code = {
      0x0C, 0x41, 0x30, 0x03,                    // LET A = 0
      0x0C, 0x42, 0x31, 0x03,                    // LET B = 1
      0x0C, 0x4E, 0x30, 0x03,                    // LET N = 0
      0x0C, 0x55, 0x40, 0x30, 0x2B, 0x03,        // LET U = @[0]  (user_area_ptr)
      0x1B, 0x3F, 0x4E, 0x3C, 0x2A, 0x03,        // WHILE N < 12
      0x01,                                      // {
      0x0D, 0x55, 0x4E, 0x03, 0x42, 0x03,        //   WORD_STORE U[N] = B
      0x0C, 0x43, 0x41, 0x42, 0x20, 0x03,        //   LET C = A + B
      0x0C, 0x41, 0x42, 0x03,                    //   LET A = B
      0x0C, 0x42, 0x43, 0x03,                    //   LET B = C
      0x0C, 0x4E, 0x4E, 0x31, 0x20, 0x03,        //   LET N = N + 1
      0x00,                                      // }
      0x06, 'v',  'e',  'l',  'm',  'o',  0x06,  // text "velmo"
      0x0A, 0x31, 0x33, 0x03, 0x02, 0x34, 0x03,  // SET_FLAGS 1: 3, 4
      0x0C, 0x52, 0x2F, 0x36, 0x03,              // LET R = random(6)
      0x00,                                      // end
  };
  std::vector<uint8_t> file(258, 0);
  file[0] = 258 & 0xFF;
  file[1] = 258 >> 8;
  file.insert(file.end(), code.begin(), code.end());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
