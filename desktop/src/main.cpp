// qorven-time-series: the version line, the usage line, the self-test, or the
// window. A program defect that reaches this level is reported on standard
// error with status 101.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "allocator.h"
#include "app/command_line.h"
#include "app/window.h"
#include "panic.h"
#include "selftest/runner.h"

namespace {

void write(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

int run(const std::vector<std::string_view>& args) {
  using qorven::Command;
  const qorven::CommandLine line = qorven::read_command_line(args);
  switch (line.command) {
    case Command::Version:
      write(stdout, qorven::version_line());
      return 0;
    case Command::Help:
      write(stdout, qorven::usage_line());
      return 0;
    case Command::SelfTest:
      nuvo::keep_freed_memory();
      return qorven::run_self_test();
    case Command::Window:
      break;
  }
  if (const auto opened = qorven::run_window(line.options); !opened) {
    write(stderr, "QORVEN could not open its window: " + opened.error() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const nuvo::Panic& defect) {
    write(stderr, std::string(defect.what()) + "\n");
    return 101;
  }
}
