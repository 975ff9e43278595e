#pragma once
// An output stream that writes through to another and keeps a copy of the text, so that the
// window player can show a fatal error's message in a dialog as well as on standard error.

#include <ostream>
#include <streambuf>
#include <string>

namespace velmo::app {

class TeeStream : public std::ostream {
 public:
  explicit TeeStream(std::ostream& through) : std::ostream(&buffer_), buffer_(through) {}

  const std::string& text() const { return buffer_.text; }

 private:
  struct Buffer : std::streambuf {
    explicit Buffer(std::ostream& out) : through(out) {}
    int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      text += traits_type::to_char_type(c);
      through.put(traits_type::to_char_type(c));
      return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      text.append(s, static_cast<size_t>(n));
      through.write(s, n);
      return n;
    }
    int sync() override {
      through.flush();
      return 0;
    }
    std::ostream& through;
    std::string text;
  };
  Buffer buffer_;
};

}  // namespace velmo::app
