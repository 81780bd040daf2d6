#pragma once
// A paste into a list field is measured before the toolkit takes it: the
// toolkit copies a pasted text several times over while the field is edited,
// so a text past what the form takes (compute/list_text_bound.h) is refused
// at once and the field keeps its text.
#include <optional>
#include <string>

#include "compute/form_model.h"

namespace qorven {

// Puts the guard before the clipboard reader of the current toolkit context;
// called once its window backend is set up.
void install_paste_guard();

// While it lives, a paste into the field drawn is the text of `row` of
// `form`, refused when the form would not take it.
class ListPasteCheck {
 public:
  ListPasteCheck(const CapabilityForm& form, const FormRow& row);
  ListPasteCheck(const ListPasteCheck&) = delete;
  ListPasteCheck& operator=(const ListPasteCheck&) = delete;
  ~ListPasteCheck();
};

// The sentence of the last paste refused, taken once.
std::optional<std::string> take_refused_paste();

}  // namespace qorven
