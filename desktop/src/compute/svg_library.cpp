#include "compute/svg_library.h"

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace qorven {
namespace {

// cairo, fontconfig and glib come with it as its own dependencies.
constexpr char kLibraryFile[] = "librsvg-2.so.2";

std::optional<SvgLibrary> load() {
  // Never closed: figures are drawn for as long as the process runs.
  void* const library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  SvgLibrary functions{};
  bool complete = true;
  const auto bind = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    complete = complete && function != nullptr;
  };
#define QORVEN_SVG_BIND(name) bind(functions.name, #name);
  QORVEN_SVG_FUNCTIONS(QORVEN_SVG_BIND)
#undef QORVEN_SVG_BIND
  if (!complete) return std::nullopt;
  return functions;
}

}  // namespace

const SvgLibrary* svg_library() {
  static const std::optional<SvgLibrary> functions = load();
  return functions ? &*functions : nullptr;
}

}  // namespace qorven
