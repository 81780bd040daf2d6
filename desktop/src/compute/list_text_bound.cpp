#include "compute/list_text_bound.h"

#include <algorithm>
#include <vector>

#include "compute/request.h"
#include "engine/coerce.h"
#include "engine/list_budget.h"
#include "lib.h"
#include "procedures/memory_bound.h"
#include "text.h"

namespace qorven {
namespace {

constexpr std::uint64_t kFormListBytes = nuvo::kRequestMemoryBytes - kFormFixedBytes;

// What a job's thread has touched when it takes its budget, its stack and its
// allocator's arena (some 200 KB measured), with room.
constexpr std::uint64_t kJobStartBytes = std::uint64_t{1} << 20;

bool separates_values(char c) {
  return c == ',' || c == ';' || c == '[' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::uint64_t held_bytes(std::uint64_t characters, std::uint64_t values) {
  return characters * kFormBytesPerListCharacter + values * kFormBytesPerListValue;
}

}  // namespace

bool is_list_row(const FormRow& row) { return row.type == "vector" || row.type == "matrix"; }

std::size_t list_text_values(std::string_view text) {
  std::size_t values = 0;
  bool in_value = false;
  for (const char c : text) {
    const bool value_character = !separates_values(c);
    if (value_character && !in_value) ++values;
    in_value = value_character;
  }
  return values;
}

std::optional<std::string> undrawn_text_summary(std::string_view text) {
  if (text.size() <= kLongestDrawnFieldText) return std::nullopt;
  const std::size_t values = list_text_values(text);
  return nuvo::grouped_count(values) + (values == 1 ? " value, " : " values, ") +
         nuvo::grouped_count(nuvo::count_chars(text)) + " characters: too long to show here";
}

std::uint64_t window_held_bytes(std::uint64_t characters) {
  return kWindowHeldBytes + kFormBytesPerListCharacter * characters;
}

namespace {

// The form's list texts, `replaced` in place of `row`'s text when given.
struct ListTexts {
  std::vector<std::string_view> lists;
  std::vector<std::string_view> texts;
};

ListTexts list_texts(const CapabilityForm& form, const FormRow* row = nullptr, std::string_view replaced = {}) {
  ListTexts held;
  if (row != nullptr) {
    held.lists.push_back(row->name);
    held.texts.push_back(replaced);
  }
  for (const FormRow& other : form.rows) {
    if (&other == row || !is_list_row(other) || other.text.empty()) continue;
    held.lists.push_back(other.name);
    held.texts.push_back(other.text);
  }
  return held;
}

// The form's settings as the engine reads them: each row other than a list
// whose text reads as its input's type (a number, which no charge follows,
// and a text the engine refuses in its own words are left out).
nuvo::NativeInputs form_settings(const CapabilityForm& form) {
  nuvo::NativeInputs settings;
  const std::vector<nuvo::Procedure>& procedures = time_series::model().procedures;
  const auto procedure = std::ranges::find(procedures, form.key, &nuvo::Procedure::key);
  if (procedure == procedures.end()) return settings;
  for (const FormRow& row : form.rows) {
    const std::optional<SentInput> sent = sent_input(form, row);
    if (is_list_row(row) || !sent || !sent->unit.empty()) continue;
    const auto spec = std::ranges::find(procedure->inputs, row.name, &nuvo::InputSpec::symbol);
    if (spec == procedure->inputs.end()) continue;
    if (nuvo::CoerceResult read = nuvo::coerce_input(*spec, nuvo::InputValue::text(std::string(sent->text))))
      settings.emplace(row.name, *std::move(read));
  }
  return settings;
}

// The size of list texts: their characters, their values, and their
// characters a value (a text of separators alone counts as one long value).
struct TextsSize {
  std::uint64_t characters = 0;
  std::uint64_t values = 0;
  std::uint64_t per_value = 0;
};

TextsSize size_of(const ListTexts& held) {
  TextsSize size;
  for (const std::string_view text : held.texts) {
    size.characters += text.size();
    size.values += list_text_values(text);
  }
  const std::uint64_t counted = std::max<std::uint64_t>(size.values, 1);
  size.per_value = (size.characters + counted - 1) / counted;
  return size;
}

// The most values the form's charges fit in `room` bytes at these
// characters a value.
time_series::ListValuesBound form_bound(const TextsSize& size, std::uint64_t room) {
  return {static_cast<std::int64_t>(room / held_bytes(size.per_value, 1)), nuvo::kNeedsOverMemory, true};
}

// The engine's count for the form's procedure at its settings, up to
// `most`, in the budget its job would have beside texts of that many values
// at `per_value` characters each: the window holds the texts, so the job's
// budget shrinks as they grow.
std::optional<time_series::ListValuesBound> job_bound(const CapabilityForm& form, std::uint64_t per_value,
                                                      std::int64_t most) {
  const nuvo::NativeInputs settings = form_settings(form);
  const auto counted_beside = [&](std::int64_t values) {
    const std::uint64_t texts = static_cast<std::uint64_t>(values) * per_value;
    const std::uint64_t budget = job_heap_budget(window_held_bytes(texts) + kJobStartBytes);
    return time_series::list_values_bound(form.key, settings, per_value, budget);
  };
  if (!counted_beside(0)) return std::nullopt;
  // The most values within the count their own texts leave; the bound that
  // refuses one more speaks.
  const std::int64_t fits = time_series::largest_within(0, most, 0.0, [&](std::int64_t values) {
    return static_cast<double>(values - counted_beside(values)->most);
  });
  time_series::ListValuesBound refusing = *counted_beside(fits + 1);
  refusing.most = fits;
  return refusing;
}

// The sentence of the form's procedure, its lists as it names them.
std::string refusal(const CapabilityForm& form, ListTexts held, const TextsSize& size,
                    const time_series::ListValuesBound& bound) {
  const std::string given =
      bound.by_text_size ? nuvo::characters_a_value(size.per_value, held.lists.size()) : std::string();
  return nuvo::lists_bound_sentence(time_series::procedure_list_names(form.key, std::move(held.lists)),
                                    static_cast<std::int64_t>(size.values), bound.most, given, bound.because);
}

}  // namespace

std::optional<std::string> list_text_refusal(const CapabilityForm& form, const FormRow& row, std::string_view text) {
  if (!is_list_row(row)) return std::nullopt;
  ListTexts held = list_texts(form, &row, text);
  const TextsSize size = size_of(held);
  time_series::ListValuesBound named = form_bound(size, kFormListBytes);
  bool refused = held_bytes(size.characters, size.values) > kFormListBytes;
  if (const std::optional<time_series::ListValuesBound> job = job_bound(form, size.per_value, named.most);
      job && job->most < named.most) {
    named = *job;
    // The paste guards the window's memory: past a time bound alone the job
    // refuses.
    refused = refused ||
              (named.because == nuvo::kNeedsOverMemory && size.values > static_cast<std::uint64_t>(named.most));
  }
  if (!refused) return std::nullopt;
  return refusal(form, std::move(held), size, named);
}

std::optional<std::string> list_texts_refusal(const CapabilityForm& form, std::uint64_t budget) {
  ListTexts held = list_texts(form);
  if (held.lists.empty()) return std::nullopt;
  const TextsSize size = size_of(held);
  if (held_bytes(size.characters, size.values) <= budget) return std::nullopt;
  return refusal(form, std::move(held), size, form_bound(size, budget));
}

}  // namespace qorven
