#pragma once
// Reading the program's arguments: which one of the four things to do, and
// the start values that reach the window.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qorven {

// The values of "--open", "--theme" and "--ask", handed to the application
// when its window exists.
struct StartOptions {
  std::optional<std::string> open_arg;
  std::optional<std::string> theme_arg;
  std::optional<std::string> ask_arg;
};

enum class Command { Version, Help, SelfTest, Window };

struct CommandLine {
  Command command = Command::Window;
  StartOptions options;  // read only for Command::Window
};

// args: the arguments without the program's own path.
CommandLine read_command_line(std::span<const std::string_view> args);

// The lines of --version and --help, each ending in "\n".
std::string version_line();
std::string usage_line();

}  // namespace qorven
