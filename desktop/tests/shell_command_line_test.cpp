/*
 * Checks how the program's arguments become a command and options, and how those options are then
 * interpreted. read_command_line picks the command and passes option values on as written;
 * starting_theme and split_open_arg give them their meaning later, so an unknown theme is no error
 * while reading. The fixed texts for version, usage and product name are compared in full.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/names.h"
#include "app/start.h"

namespace qorven {
namespace {

CommandLine read(std::vector<std::string_view> args) { return read_command_line(args); }

TEST(ShellCommandLine, FirstMatchingRowWinsWhereverTheArgumentStands) {
  struct Case {
    std::vector<std::string_view> args;
    Command command;
  };
  const Case cases[] = {
      {{}, Command::Window},
      {{"--version"}, Command::Version},
      {{"-V", "--help"}, Command::Version},
      {{"--help", "--selftest"}, Command::Help},
      {{"-h"}, Command::Help},
      {{"--selftest"}, Command::SelfTest},
      {{"--open", "x", "--selftest"}, Command::SelfTest},
      // The value of --ask is also an argument equal to --version.
      {{"--ask", "--version"}, Command::Version},
      // Exact, case-sensitive matches only.
      {{"--VERSION", "--Help", "-v", "-H", "--self-test"}, Command::Window},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.args).command, c.command) << c.args.size();
}

// Only the first --open counts, so "later" is ignored, and "stray" belongs to no option and is
// skipped. In the second line --open is the last argument and has nothing after it, which leaves
// open_arg unset.
TEST(ShellCommandLine, ValueOptionsTakeTheArgumentAfterTheirFirstOccurrence) {
  const CommandLine line =
      read({"stray", "--open", "time_series/ar1_forecast", "--theme", "Dark", "--open", "later", "--ask", "-x"});
  EXPECT_EQ(line.command, Command::Window);
  EXPECT_EQ(line.options.open_arg, "time_series/ar1_forecast");
  EXPECT_EQ(line.options.theme_arg, "Dark");  // passed on unchanged
  EXPECT_EQ(line.options.ask_arg, "-x");      // also when it looks like an option

  const CommandLine last = read({"--theme", "light", "--open"});
  EXPECT_FALSE(last.options.open_arg);
  EXPECT_EQ(last.options.theme_arg, "light");
  EXPECT_FALSE(last.options.ask_arg);

  // An option's value may be another option, which then has no value of its own.
  const CommandLine chained = read({"--ask", "--open", "time_series"});
  EXPECT_EQ(chained.options.ask_arg, "--open");
  EXPECT_EQ(chained.options.open_arg, "time_series");
}

TEST(ShellCommandLine, VersionAndUsageLines) {
  EXPECT_EQ(version_line(), "QORVEN Time Series 1.2.0 (model time_series)\n");
  EXPECT_EQ(usage_line(),
            "usage: qorven-time-series [--open <model>/<capability>] [--theme dark|light] [--ask \"question\"] | "
            "--selftest | --version\n");
}

// The name is built from the display text of the row whose id is time_series, wherever it stands
// in the list. With no such row it falls back to "QORVEN" alone.
TEST(ShellNames, ProductNameFollowsTheCatalogueRowProgramNameIsFixed) {
  EXPECT_EQ(product_name(), "QORVEN Time Series");
  std::vector<IndexModel> rows{IndexModel{.id = "other", .display = "Other", .field = "", .summary = "", .version = "", .topics = {}}};
  EXPECT_EQ(product_name(rows), "QORVEN");
  rows.push_back(IndexModel{.id = "time_series", .display = "Series", .field = "", .summary = "", .version = "", .topics = {}});
  EXPECT_EQ(product_name(rows), "QORVEN Series");
  EXPECT_EQ(program_name(), "qorven-time-series");
}

// Only the exact words "dark" and "light" override the toolkit's theme, given as the second
// argument.
TEST(ShellStart, ThemeAndOpenArguments) {
  EXPECT_TRUE(starting_theme("dark", false));
  EXPECT_FALSE(starting_theme("light", true));
  EXPECT_TRUE(starting_theme("LIGHT", true));  // any other value: the toolkit's theme
  EXPECT_FALSE(starting_theme("Dark", false));
  EXPECT_TRUE(starting_theme(std::nullopt, true));

  using Split = std::pair<std::string_view, std::string_view>;
  // The split is at the first slash, so "time_series/a/b" keeps "a/b" whole as the capability.
  // With no slash the entire text is the model.
  EXPECT_EQ(split_open_arg("time_series"), Split("time_series", ""));
  EXPECT_EQ(split_open_arg("time_series/"), Split("time_series", ""));
  EXPECT_EQ(split_open_arg("time_series/a/b"), Split("time_series", "a/b"));
  EXPECT_EQ(split_open_arg("/ar1_forecast"), Split("", "ar1_forecast"));
}

}  // namespace
}  // namespace qorven
