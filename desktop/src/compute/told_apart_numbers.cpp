/*
 * Decides how many digits each number of an answer is shown with and gives a replacement only
 * where the card's usual digits would not do. told_apart_outputs makes two passes. Arrays go first
 * through the recursive told_apart, while note_entries records how entries equal to a single
 * output are shown; the remaining outputs follow and take over a recorded form where there is one.
 */
#include "compute/told_apart_numbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "num/shown_numbers.h"

namespace qorven {
namespace {

using nuvo::Json;

// A number written without fraction or exponent keeps every digit when shown.
bool is_whole_text(const Json& number) { return number.number_text().find_first_of(".eE") == std::string::npos; }

double number_value(const Json& number) { return number.number_as_double().value_or(NAN); }

// Each told_apart* gives nothing where the value is shown as it is: a list
// of millions of values is not copied to be shown unchanged.
std::optional<Json> told_apart_list(const Json& list) {
  const nuvo::JsonArray& items = list.items();
  std::vector<double> values;
  values.reserve(items.size());
  for (const Json& item : items) values.push_back(number_value(item));
  // One digit count serves the whole list. Whole numbers count in the comparison too, though they
  // keep their own text below.
  const int digits = nuvo::listed_digits(values, nuvo::kCardDigits);
  if (digits == nuvo::kCardDigits) return std::nullopt;
  Json told = Json::array();
  for (std::size_t i = 0; i < items.size(); ++i)
    told.push_back(is_whole_text(items[i]) ? items[i] : Json::string(nuvo::number_text(values[i], digits)));
  return told;
}

std::optional<Json> told_apart_number(const Json& number, std::span<const double> neighbours) {
  // The test is on the text, not the value: 3 is left alone, while 3.0 and 3e2 go on.
  if (is_whole_text(number)) return std::nullopt;
  const double v = number_value(number);
  const int digits = nuvo::digits_beside(v, neighbours, nuvo::kCardDigits);
  if (digits == nuvo::kCardDigits) return std::nullopt;
  return Json::string(nuvo::number_text(v, digits));
}

bool is_number(const Json& value) { return value.is_number(); }

std::optional<Json> told_apart(const Json& value, std::span<const double> neighbours) {
  if (value.is_number()) return told_apart_number(value, neighbours);
  if (!value.is_array()) return std::nullopt;
  const nuvo::JsonArray& items = value.items();
  // An empty list would pass all_of, so it is excluded here; below, none_of holds for it and it is
  // shown unchanged.
  if (!items.empty() && std::ranges::all_of(items, is_number)) return told_apart_list(value);
  std::vector<std::optional<Json>> told_items;
  told_items.reserve(items.size());
  for (const Json& item : items) told_items.push_back(told_apart(item, neighbours));
  if (std::ranges::none_of(told_items, [](const std::optional<Json>& item) { return item.has_value(); }))
    return std::nullopt;
  Json told = Json::array();
  // An unchanged item is copied at its own index, so the result has the shape of the original;
  // note_entries relies on that to walk both in step.
  for (std::size_t i = 0; i < items.size(); ++i) told.push_back(told_items[i] ? std::move(*told_items[i]) : items[i]);
  return told;
}

bool is_single_real(const Json& value) { return value.is_number() && !is_whole_text(value); }

// Notes the shown form of each entry of a list that equals one of `singles`.
void note_entries(const Json& list, const Json& told, const std::vector<double>& singles,
                  std::map<double, Json>& entries) {
  if (list.is_number()) {
    // emplace keeps the first form noted, so when a value occurs in several lists the earliest
    // output decides.
    if (const double v = number_value(list); std::ranges::find(singles, v) != singles.end()) entries.emplace(v, told);
  } else if (list.is_array()) {
    for (std::size_t i = 0; i < list.items().size(); ++i)
      note_entries(list.items()[i], told.items()[i], singles, entries);
  }
}

}  // namespace

std::vector<std::optional<Json>> told_apart_outputs(std::span<const Json* const> outputs,
                                                    std::span<const double> typed) {
  std::vector<double> singles;
  for (const Json* output : outputs)
    if (is_single_real(*output)) singles.push_back(number_value(*output));
  std::vector<std::optional<Json>> shown(outputs.size());
  std::map<double, Json> entries;  // the entries that single outputs equal, as shown
  // This pass must finish before the next one, because a single output may come before the list
  // that holds its value.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]->is_array()) continue;
    shown[i] = told_apart(*outputs[i], typed);
    note_entries(*outputs[i], shown[i] ? *shown[i] : *outputs[i], singles, entries);
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->is_array()) continue;
    const auto entry = is_single_real(*outputs[i]) ? entries.find(number_value(*outputs[i])) : entries.end();
    shown[i] = entry != entries.end() ? entry->second : told_apart(*outputs[i], typed);
  }
  return shown;
}

}  // namespace qorven
