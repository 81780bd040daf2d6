#pragma once
// The model a developer program works on: the embedded time-series model, or
// with "--pack FILE" the model pack in that file, read by the same loader and
// given the same native procedures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <expected>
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

// Far more than any model pack holds: reading stops there, so that a path
// such as /dev/zero ends with a message instead of filling the memory.
inline constexpr std::size_t kPackByteLimit = std::size_t{256} << 20;

// Why a pack path cannot be read, in words that say what to change.
inline std::string unreadable_reason(int error) {
  switch (error) {
    case ENOENT: return "there is no such file";
    case ENOTDIR: return "a folder on its path is a file";
    case EACCES: return "permission denied";
    case EISDIR: return "it is a folder; give the pack's JSON file";
    case EFBIG: return "it holds more than 256 MiB, far more than a model pack";
    default: return "the file cannot be read";
  }
}

// The bytes of the pack file, or why there are none. Read with the system
// calls: a folder or an unreadable file is an answer here, not an exception.
inline std::expected<std::string, std::string> read_pack_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(unreadable_reason(errno));
  struct stat status {};
  int error = ::fstat(fd, &status) == 0 ? 0 : errno;
  if (error == 0 && S_ISDIR(status.st_mode)) error = EISDIR;
  std::string text;
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() > kPackByteLimit) error = EFBIG;
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  ::close(fd);
  if (error != 0) return std::unexpected(unreadable_reason(error));
  return text;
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
  const std::expected<std::string, std::string> text = read_pack_file(path);
  if (!text) {
    print_error(program, "cannot read " + path + ": " + text.error());
    return nullptr;
  }
  std::expected<nuvo::Model, std::string> loaded = nuvo::load_pack(*text);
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
