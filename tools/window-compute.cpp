// window-compute: by hand, answers request lines ({"key": ..., "inputs":
// {symbol: value}}, one a line, as nuvo-solve reads them) as the window's
// Compute does, without a window: each input's text goes into its row of the
// capability's form, the settings first; a list text is first put to the
// paste's own count (list_text_refusal), and the form is then computed by a
// compute job. Before the job's turn the process holds what the window's
// bound says the window holds with that form open (window_held_bytes), so the
// job's heap budget is the window's.
// Prints {"outcome": ..., "message": ...} a line. Run under /usr/bin/time,
// one request a process (tools/count_promises.py --program window-compute).
#include <cstring>
#include <expected>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "allocator.h"
#include "compute/form_model.h"
#include "compute/jobs.h"
#include "compute/job_turn.h"
#include "compute/list_text_bound.h"
#include "data.h"
#include "json.h"

namespace {

using namespace qorven;

// The form of the request's capability with its inputs' texts, or why none.
std::expected<CapabilityForm, std::string> form_of(const nuvo::Json& request) {
  const nuvo::Json* key = request.find("key");
  if (key == nullptr || !key->is_string()) return std::unexpected("no key");
  std::optional<CapabilityForm> form = build_capability_form(key->as_string());
  if (!form) return std::unexpected("no capability " + std::string(key->as_string()));
  for (FormRow& row : form->rows) row.text.clear();
  const nuvo::Json* inputs = request.find("inputs");
  if (inputs == nullptr || !inputs->is_object()) return std::unexpected("no inputs");
  // The settings are typed first, so that each list is pasted beside them.
  for (const bool lists : {false, true})
    for (const nuvo::JsonMember& member : inputs->members()) {
      FormRow* row = nullptr;
      for (FormRow& candidate : form->rows)
        if (candidate.name == member.key) row = &candidate;
      if (row == nullptr) return std::unexpected("no row " + member.key);
      if (is_list_row(*row) != lists) continue;
      // A list is pasted as its text; a setting is typed as its JSON text.
      std::string text =
          member.value.is_string() ? std::string(member.value.as_string()) : nuvo::json_text(member.value);
      if (lists)
        if (const std::optional<std::string> refused = list_text_refusal(*form, *row, text))
          return std::unexpected("paste refused: " + *refused);
      row->text = std::move(text);
    }
  return *std::move(form);
}

std::uint64_t list_characters(const CapabilityForm& form) {
  std::uint64_t characters = 0;
  for (const FormRow& row : form.rows)
    if (is_list_row(row)) characters += row.text.size();
  return characters;
}

// Holds, resident, what the window would hold beside this process with list
// texts of `characters` in its form.
std::vector<char> window_holdings(std::uint64_t characters) {
  const std::uint64_t window = window_held_bytes(characters);
  const std::uint64_t resident = resident_bytes();
  std::vector<char> held(window > resident ? window - resident : 0);
  std::memset(held.data(), 1, held.size());
  return held;
}

std::string outcome_line(std::string_view outcome, std::string_view message) {
  nuvo::Json line = nuvo::Json::object();
  line.add("outcome", nuvo::Json::string(std::string(outcome)));
  line.add("message", nuvo::Json::string(std::string(message)));
  return nuvo::json_text(line);
}

std::string answer_line(const std::string& line) {
  const std::expected<nuvo::Json, nuvo::JsonError> request = nuvo::parse_json(line);
  if (!request) return outcome_line("NOT_A_REQUEST", request.error().text());
  std::expected<CapabilityForm, std::string> form = form_of(*request);
  if (!form) return outcome_line("INVALID_INPUT", form.error());
  const std::uint64_t characters = list_characters(*form);
  ResultChannel channel = ResultChannel::make();
  std::promise<void> done;
  // The job waits for its turn while the holdings are put in place beside
  // its thread, so that it takes its budget beside the window as the bound
  // counts it.
  std::unique_lock turn = take_compute_turn();
  const bool started = start_compute_job(
      ComputeJob{channel.sender, *std::move(form), &model_registry()[0], [&done] { done.set_value(); }, 1, false});
  if (!started) return outcome_line("NO_THREAD", "");
  const std::vector<char> held = window_holdings(characters);
  turn.unlock();
  done.get_future().wait();
  const Computed computed = std::get<Computed>(*channel.receiver.try_take());
  const bool figures_left_out = computed.answer.solved && computed.figures.empty();
  return outcome_line(computed.answer.outcome, computed.answer.message + (figures_left_out ? " (no figures)" : ""));
}

}  // namespace

int main() {
  nuvo::keep_freed_memory();
  for (std::string line; std::getline(std::cin, line);)
    if (!line.empty()) std::cout << answer_line(line) << std::endl;
  return 0;
}
