/*
 * Stands between the toolkit and its clipboard reader, so that text pasted while a ListPasteCheck
 * lives is first measured against that row. A refused text reaches the toolkit as an empty string,
 * and its sentence waits in the shared state for take_refused_paste.
 */
#include "app/paste_guard.h"

#include <imgui.h>

#include <utility>

#include "compute/list_text_bound.h"

namespace qorven {
namespace {

// The UI thread's: the toolkit reads the clipboard only there.
struct PasteGuard {
  const char* (*read_clipboard)(void*) = nullptr;
  const CapabilityForm* form = nullptr;
  const FormRow* row = nullptr;
  std::optional<std::string> refused;
};

PasteGuard& guard() {
  static PasteGuard state;
  return state;
}

const char* guarded_clipboard_text(void* user_data) {
  PasteGuard& state = guard();
  const char* text = state.read_clipboard ? state.read_clipboard(user_data) : nullptr;
  if (!text || !state.row) return text;
  if (std::optional<std::string> refusal = list_text_refusal(*state.form, *state.row, text)) {
    state.refused = std::move(refusal);
    return "";
  }
  return text;
}

}  // namespace

void install_paste_guard() {
  ImGuiIO& io = ImGui::GetIO();
  // A second install would save the guard as its own reader, and each paste would then recurse
  // without end.
  if (io.GetClipboardTextFn == guarded_clipboard_text) return;
  guard().read_clipboard = io.GetClipboardTextFn;
  io.GetClipboardTextFn = guarded_clipboard_text;
}

ListPasteCheck::ListPasteCheck(const CapabilityForm& form, const FormRow& row) {
  guard().form = &form;
  guard().row = &row;
}

ListPasteCheck::~ListPasteCheck() {
  // Cleared, not restored: checks must not nest, and form and row must outlive the check.
  guard().form = nullptr;
  guard().row = nullptr;
}

std::optional<std::string> take_refused_paste() { return std::exchange(guard().refused, std::nullopt); }

}  // namespace qorven
