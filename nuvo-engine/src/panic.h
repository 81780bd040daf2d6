#pragma once
// Program defects (broken embedded data, a broken invariant) stop the computation
// with a Panic. The solving front lets it pass; a compute job reports it as an
// internal error, and main prints it and exits with status 101.
#include <stdexcept>
#include <string>

namespace nuvo {

class Panic : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void panic(const std::string& message);

}  // namespace nuvo
