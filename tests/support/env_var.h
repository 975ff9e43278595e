#pragma once
// Sets or unsets an environment variable of the test process for one scope (a velmo the test
// starts inherits it) and puts the old value back.

#include <cstdlib>
#include <optional>
#include <string>

namespace velmo::test {

class EnvVar {
 public:
  // `value` nullptr: the variable is unset.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace velmo::test
