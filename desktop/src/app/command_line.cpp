#include "app/command_line.h"

#include <algorithm>

#include "app/names.h"

namespace qorven {
namespace {

bool present(std::span<const std::string_view> args, std::string_view a, std::string_view b = {}) {
  return std::ranges::any_of(args, [&](std::string_view arg) { return arg == a || (!b.empty() && arg == b); });
}

// The argument right after the first occurrence of the option, taken as it is
// (also when it looks like an option); absent when the option is missing or last.
std::optional<std::string> value_of(std::span<const std::string_view> args, std::string_view option) {
  const auto found = std::ranges::find(args, option);
  if (found == args.end() || found + 1 == args.end()) return std::nullopt;
  return std::string(*(found + 1));
}

}  // namespace

CommandLine read_command_line(std::span<const std::string_view> args) {
  // Each test looks at every argument, the values of other options included.
  if (present(args, "--version", "-V")) return {Command::Version, {}};
  if (present(args, "--help", "-h")) return {Command::Help, {}};
  if (present(args, "--selftest")) return {Command::SelfTest, {}};
  return {Command::Window, {value_of(args, "--open"), value_of(args, "--theme"), value_of(args, "--ask")}};
}

std::string version_line() {
  return product_name() + " " + kAppVersion + " (model " + kModelId + ")\n";
}

std::string usage_line() {
  return "usage: " + program_name() +
         " [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | --selftest | --version\n";
}

}  // namespace qorven
