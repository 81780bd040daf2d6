#pragma once
// The model a developer program works on: the embedded time-series model, or
// with "--pack FILE" the model pack in that file, read by the same loader and
// given the same native procedures.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "lib.h"
#include "pack/load_pack.h"
#include "panic.h"
#include "procedures/dispatcher.h"

namespace tools {

// Exit status of a program whose command line or pack cannot be used.
inline constexpr int kBadStart = 2;

inline void print_error(std::string_view program, const std::string& message) {
  const std::string line = std::string(program) + ": " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// The model the arguments choose, or null after printing why there is none.
inline const nuvo::Model* chosen_model(std::string_view program, int argc, char** argv) {
  if (argc == 1) {
    try {
      return &time_series::model();
    } catch (const nuvo::Panic& defect) {
      print_error(program, std::string("panic: ") + defect.what());
      return nullptr;
    }
  }
  if (argc != 3 || std::string_view(argv[1]) != "--pack") {
    print_error(program, "usage: " + std::string(program) + " [--pack FILE]");
    return nullptr;
  }
  const std::string path = argv[2];
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file) {
    print_error(program, "cannot read " + path);
    return nullptr;
  }
  std::expected<nuvo::Model, std::string> loaded = nuvo::load_pack(text);
  if (!loaded) {
    print_error(program, path + ": " + loaded.error());
    return nullptr;
  }
  static nuvo::Model model;
  model = std::move(*loaded);
  model.dispatcher = &time_series::native_dispatch;
  return &model;
}

}  // namespace tools
