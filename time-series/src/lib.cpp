#include "lib.h"

#include <string>

#include "pack/load_pack.h"
#include "panic.h"
#include "procedures/dispatcher.h"
#include "procedures/memory_bound.h"
#include "py/value.h"
#include "time_series_pack.h"

namespace time_series {

namespace {

// The text quoted with the escapes of a debug form, as PyError writes its
// message (that form minus the kind's name and the parentheses).
std::string quoted(const std::string& text) {
  const std::string form = nuvo::PyError{nuvo::ErrorKind::Other, text}.debug_text();
  constexpr std::string_view prefix = "Other(";
  return form.substr(prefix.size(), form.size() - prefix.size() - 1);
}

nuvo::Model build_embedded() {
  const std::span<const unsigned char> bytes = embedded::time_series_pack();
  return build_model(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

nuvo::Model build_model(std::string_view pack_text) {
  std::expected<nuvo::Model, std::string> loaded = nuvo::load_pack(pack_text);
  if (!loaded) nuvo::panic("the bundled model data is valid: " + quoted(loaded.error()));
  loaded->dispatcher = &native_dispatch;
  loaded->lists_refusal = &procedure_lists_refusal;
  loaded->list_names = &procedure_list_names;
  return std::move(*loaded);
}

const nuvo::Model& ModelSlot::get() {
  std::call_once(once_, [this] { model_ = new nuvo::Model(build_()); });
  return *model_;
}

const nuvo::Model& model() {
  // Never destroyed: worker threads may still read the model while the
  // process ends.
  static ModelSlot* const slot = new ModelSlot(&build_embedded);
  return slot->get();
}

}  // namespace time_series
