/*
 * Builds capability pages from the catalogue and the model data, and draws the central column for
 * whichever page is open. load_capability puts a fresh page with its example form into app.page;
 * open_capability does the same and then, if a reading is stored, lets fill_from_question
 * overwrite the rows and decide between computing and focusing a row. In each frame
 * draw_capability_page draws the cards from top to bottom, gathers the clicks and requests they
 * return, and acts on those of the open page once its cards are drawn. Opening a capability
 * replaces the page object, so no pointer to the old page may be used afterwards.
 */
#include "app/views/capability_page.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/names.h"
#include "app/page_jobs.h"
#include "app/views/answer_view.h"
#include "app/views/ask_bar.h"
#include "app/views/form_view.h"
#include "app/views/widgets.h"
#include "math/paint.h"
#include "math/tree_check.h"
#include "text.h"

namespace qorven {
namespace {

constexpr float kCardGap = 10.0f;

// Exactly `height` points between the last item and the next one.
void gap(float height) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + height); }

bool is_capability(const SearchHit& hit, std::string_view model_id, std::string_view key) {
  return hit.model_id == model_id && hit.key == key;
}

// The pointer refers into rows and lasts no longer than they do. An unknown id gives null, which
// callers must test.
const IndexModel* catalogue_row(std::span<const IndexModel> rows, std::string_view model_id) {
  for (const IndexModel& row : rows)
    if (row.id == model_id) return &row;
  return nullptr;
}

void draw_conditions(const CapData& cap, const Palette& palette) {
  gap(4.0f);
  section_label(palette.muted, "Holds when");
  for (std::size_t i = 0; i < cap.conditions.size(); ++i) {
    const nuvo::Json* tree = nullptr;
    // cond_math may be shorter than conditions or have an empty entry. A tree is passed on only if
    // read_math_tree accepts it; otherwise paint_condition gets null and has just the condition's
    // text to work with.
    if (i < cap.cond_math.size() && cap.cond_math[i] && read_math_tree(*cap.cond_math[i])) tree = &*cap.cond_math[i];
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginGroup();
    paint_condition(palette.text, palette.accent, tree, cap.conditions[i]);
    ImGui::EndGroup();
    ImGui::PopID();
  }
}

}  // namespace

std::string capability_title(const ModelData& index, std::string_view key) {
  if (const CapData* cap = index.find_cap(key)) return cap->name;
  std::string title(key);
  std::replace(title.begin(), title.end(), '_', ' ');
  return title;
}

std::string capability_topic(std::span<const IndexModel> rows, std::string_view model_id, std::string_view key) {
  if (const IndexModel* row = catalogue_row(rows, model_id))
    for (const IndexTopic& topic : row->topics)
      for (const TopicCap& cap : topic.caps)
        if (cap.key == key) return topic.name;
  return "";
}

std::string model_display(std::span<const IndexModel> rows, std::string_view model_id) {
  const IndexModel* row = catalogue_row(rows, model_id);
  return row != nullptr ? row->display : std::string(model_id);
}

std::string breadcrumb(std::string_view display, std::string_view topic) {
  return upper_case(std::string(display) + " · " + std::string(topic));
}

// A unit follows only where one is stated: 58 with unit m and 0.7 without give "x = 58 m, phi =
// 0.7." after the lead. An empty list would leave the lead and a full stop, so draw_question_card
// tests for that first.
std::string read_from_question_line(const std::vector<ReadInput>& inputs) {
  std::string line = "Read from the question: ";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (i > 0) line += ", ";
    line += inputs[i].name + " = " + inputs[i].text;
    if (!inputs[i].unit.empty()) line += " " + inputs[i].unit;
  }
  return line + ".";
}

// The topics' sizes are simply added, so a capability listed under two topics counts twice.
std::size_t capability_count(const IndexModel& row) {
  std::size_t count = 0;
  for (const IndexTopic& topic : row.topics) count += topic.caps.size();
  return count;
}

std::string model_counts_line(const IndexModel& row) {
  return std::to_string(capability_count(row)) + " capabilities in " + std::to_string(row.topics.size()) +
         " topics · version " + row.version;
}

// A column takes 360 points: 800 gives 2, 300 gives 0 and is raised to 1, 1500 gives 4 and is cut
// to 3. The limits are applied to the float, so a negative width never reaches the cast to an
// unsigned type.
std::size_t overview_columns(float width) {
  const float whole = std::floor(width / 360.0f);
  return whole < 1.0f ? 1 : whole > 3.0f ? 3 : static_cast<std::size_t>(whole);
}

// Settles the target, writes the stated values, then looks for a required row left empty. For the
// capability the question was read as, the reading's answered flag decides whether to compute; for
// another reading of the same question, a form without gaps is enough.
QuestionFill fill_from_question(CapabilityForm& form, const Read& result, bool is_read) {
  // The target moves only to a name that the form has, otherwise the form's own target stays. This
  // comes first because is_target and stated both depend on it.
  if (form.choose_target && result.target &&
      std::any_of(form.rows.begin(), form.rows.end(), [&](const FormRow& row) { return row.name == *result.target; }))
    form.target = result.target;
  auto is_target = [&](const FormRow& row) { return form.target && row.name == *form.target; };
  auto stated = [&](const FormRow& row) -> const ReadInput* {
    // A value stated for the target is ignored, as that row is the one to be found.
    if (is_target(row)) return nullptr;
    for (const ReadInput& input : result.inputs)
      if (input.name == row.name) return &input;
    return nullptr;
  };
  if (!form.rows.empty()) {
    const auto count = std::count_if(form.rows.begin(), form.rows.end(),
                                     [&](const FormRow& row) { return stated(row) != nullptr; });
    // Another reading that shares no input name with the question keeps its worked example
    // untouched and computes that.
    if (count == 0 && !is_read) return {true, std::nullopt};
    for (FormRow& row : form.rows) {
      if (is_target(row)) continue;
      if (const ReadInput* input = stated(row)) {
        row.text = input->text;
        if (row_has_unit(row)) row.unit = input->unit;
      } else {
        // Emptied, so that the question's numbers are not mixed with those of the example: if only
        // phi = 0.7 is stated, the example's mean goes. The row's unit stays as it was.
        row.text.clear();
      }
    }
  } else if (!is_read) {
    // Without rows there is nothing to fill, so another reading computes at once; the question's
    // own reading goes on to its answered flag.
    return {true, std::nullopt};
  }
  std::optional<std::string> missing;
  // The first gap in form order wins. Optional rows may be empty, and so may the target.
  for (const FormRow& row : form.rows)
    if (row.required && !is_target(row) && nuvo::trim_white_space(row.text).empty()) {
      missing = row.name;
      break;
    }
  if ((is_read && result.answered) || (!is_read && !missing)) return {true, std::nullopt};
  // What the reading itself says it needs goes before the first empty row. If neither names a row,
  // focus stays empty and no row gets the keyboard.
  if (is_read && !result.needs.empty()) return {false, result.needs.front()};
  return {false, missing};
}

void load_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key,
                     bool start) {
  // This return and the next come before app is touched, so an unknown model or a key without a
  // form leaves the open page as it was.
  if (model_id != kModelId) return;
  std::optional<CapabilityForm> form = build_capability_form(key);
  if (!form) return;
  const ModelData& index = model_data(0);
  auto page = std::make_unique<CapabilityPage>();
  page->key = std::string(key);
  page->title = capability_title(index, key);
  // The page borrows this pointer and does not own it. It is null if the index lacks the key, and
  // the heading card then ends after the title.
  page->cap_data = index.find_cap(key);
  page->topic = capability_topic(catalogue(), kModelId, key);
  page->form = std::move(*form);
  page->model = &model_registry()[0];
  page->figures_dark = app.dark;
  app.page = std::move(page);
  app.reveal = CapabilityRef(std::string(kModelId), std::string(key));
  // Cleared at each opening, so the question card stays away unless open_capability names the page
  // again afterwards.
  app.asked.reset();
  app.scroll_to_top = true;
  // Comes last because the job is given app, which must already hold the new page.
  if (start) start_compute_job(app, toolkit);
}

void open_capability(DesktopApp& app, const ToolkitHandle& toolkit, std::string_view model_id, std::string_view key) {
  if (!app.ask_result) {
    load_capability(app, toolkit, model_id, key, true);
    return;
  }
  const Read result = *app.ask_result;
  const bool is_read = is_capability(result.hit, model_id, key);
  // No computation yet: the form still holds the example, and the question's values have to go in
  // first.
  load_capability(app, toolkit, model_id, key, false);
  // Must follow load_capability, which clears it.
  app.asked = CapabilityRef(std::string(model_id), std::string(key));
  CapabilityPage* page = app.capability_page();
  if (page == nullptr) return;
  QuestionFill fill = fill_from_question(page->form, result, is_read);
  if (fill.compute) {
    start_compute_job(app, toolkit);
  } else {
    app.focus_input = std::move(fill.focus);
  }
}

void draw_heading_card(const CapabilityPage& page, const Palette& palette) {
  const std::string_view model_id = page.model != nullptr ? page.model->id : std::string_view(kModelId);
  label(breadcrumb(model_display(catalogue(), model_id), page.topic), bold(11.5f, palette.muted));
  wrapped_label(page.title, bold(24.0f));
  const CapData* cap = page.cap_data;
  if (cap == nullptr) return;
  if (!cap->eq.empty() || cap->math) {
    gap(4.0f);
    begin_frame(ImVec2(14.0f, 10.0f), 8.0f, palette.inset, palette.border);
    paint_math(*cap, palette.text);
    end_frame();
  }
  if (!cap->purpose.empty()) {
    gap(4.0f);
    wrapped_label(cap->purpose, body());
  }
  if (!cap->conditions.empty()) draw_conditions(*cap, palette);
}

std::optional<CapabilityRef> draw_question_card(const CapabilityPage& page, const Palette& palette,
                                                std::string_view question_text, const Read& result,
                                                bool is_read) {
  draw_read_as_row(page.title, is_read, palette);
  wrapped_label("Your question: " + std::string(nuvo::trim_white_space(question_text)), body(palette.muted));
  // The message and the inputs belong to the question's own reading, so the page of another
  // reading leaves both out.
  if (is_read && !result.answered && !result.message.empty()) wrapped_label(result.message, body(palette.bad));
  if (is_read && !result.inputs.empty()) wrapped_label(read_from_question_line(result.inputs), small(palette.muted));
  const std::string_view model_id = page.model != nullptr ? page.model->id : std::string_view(kModelId);
  return draw_or_read_as_row(other_readings(result, model_id, page.key), model_id, palette);
}

std::optional<CapabilityRef> draw_overview(const Palette& palette, std::string_view model_id) {
  const IndexModel* row = catalogue_row(catalogue(), model_id);
  if (row == nullptr) return std::nullopt;
  begin_card(palette.surface, palette.border);
  label(upper_case(row->field), bold(11.5f, palette.muted));
  wrapped_label(row->display, bold(26.0f));
  wrapped_label(row->summary, body(palette.muted));
  wrapped_label(model_counts_line(*row), small(palette.accent));
  end_card();
  gap(kCardGap);
  std::optional<CapabilityRef> chosen;
  const std::size_t columns = overview_columns(ImGui::GetContentRegionAvail().x);
  // Each row of cards is a table of its own, told apart by the index of its first topic. Five
  // topics in two columns give tables starting at 0, 2 and 4, the last with a single card.
  for (std::size_t first = 0; first < row->topics.size(); first += columns) {
    ImGui::PushID(static_cast<int>(first));
    if (ImGui::BeginTable("topics", static_cast<int>(columns), ImGuiTableFlags_SizingStretchSame)) {
      for (std::size_t i = first; i < std::min(first + columns, row->topics.size()); ++i) {
        const IndexTopic& topic = row->topics[i];
        ImGui::TableNextColumn();
        begin_card(palette.surface, palette.border);
        wrapped_label(topic.name, bold(15.0f));
        gap(2.0f);
        for (const TopicCap& cap : topic.caps)
          if (link(cap.key, cap.title, body(), palette.accent, ImGui::GetContentRegionAvail().x))
            chosen = CapabilityRef(row->id, cap.key);
        end_card();
      }
      ImGui::EndTable();
    }
    ImGui::PopID();
    gap(6.0f);
  }
  return chosen;
}

void draw_capability_page(float column_width, DesktopApp& app, const Palette& palette, const ToolkitHandle& toolkit) {
  const RegionWidth column(column_width);
  ImGui::BeginGroup();
  // An item without height but of full width keeps the group as wide as the column, even if what
  // follows is narrower.
  ImGui::Dummy(ImVec2(column_width, 0.0f));
  if (app.not_read) {
    begin_card(palette.surface, palette.border);
    const std::optional<CapabilityRef> chosen =
        draw_not_read_card(app.question_text, palette, app.not_read->message, app.not_read->closest);
    end_card();
    gap(kCardGap);
    if (chosen) {
      // The refusal is dropped and the capability opens with its worked example, since a question
      // that was not read has no values to fill in.
      app.not_read.reset();
      load_capability(app, toolkit, chosen->first, chosen->second, true);
    }
  }
  // A click on the overview is held until the drawing is done, because load_capability replaces
  // app.page, to which overview points.
  std::optional<CapabilityRef> opened;
  if (std::holds_alternative<HomePage>(app.page)) {
    opened = draw_overview(palette, kModelId);
  } else if (const auto* overview = std::get_if<OverviewPage>(&app.page)) {
    opened = draw_overview(palette, overview->model_id);
  } else if (CapabilityPage* page = app.capability_page()) {
    const std::optional<Read> result = app.ask_result;
    // The request is taken out as it is read, so it works for one frame; left in place, it would
    // pull the keyboard back to that row in every frame.
    const std::optional<std::string> focus = std::exchange(app.focus_input, std::nullopt);
    const std::string_view model_id = page->model != nullptr ? page->model->id : std::string_view(kModelId);
    const CapabilityRef here(std::string(model_id), page->key);
    std::optional<CapabilityRef> reading;
    // Being named in asked is not enough, since open_capability sets that for whatever is opened
    // while a reading is stored. The capability must also be the reading's hit or one of its
    // alternatives.
    if (result && app.asked == here &&
        (is_capability(result->hit, model_id, page->key) ||
         std::any_of(result->alternatives.begin(), result->alternatives.end(),
                     [&](const SearchHit& hit) { return is_capability(hit, model_id, page->key); }))) {
      begin_card(palette.surface, palette.border);
      reading = draw_question_card(*page, palette, app.question_text, *result,
                                   is_capability(result->hit, model_id, page->key));
      end_card();
      gap(kCardGap);
    }
    begin_card(palette.surface, palette.border);
    draw_heading_card(*page, palette);
    end_card();
    gap(kCardGap);
    begin_card(palette.surface, palette.border);
    const FormRequests requests = draw_form_card(*page, palette, focus);
    end_card();
    gap(kCardGap);
    if (page->answer) {
      begin_card(palette.surface, palette.border);
      draw_answer_card(*page->answer, palette);
      end_card();
      gap(kCardGap);
      // An unsolved answer gets no explanation card, even if it carries an explanation.
      if (page->answer->solved && page->answer->explanation) {
        begin_card(palette.surface, palette.border);
        draw_explanation_card(*page->answer->explanation);
        end_card();
        gap(kCardGap);
      }
    }
    draw_figures_section(*page, palette);
    // The example goes back into the form before the job starts, so Reset computes the example and
    // not the edited values.
    if (requests.reset) restore_example(page->form);
    if (requests.compute || requests.reset) start_compute_job(app, toolkit);
    // Must stay last in this branch: it can replace the page, after which page no longer points to
    // a live object.
    if (reading) open_capability(app, toolkit, reading->first, reading->second);
  }
  if (opened) load_capability(app, toolkit, opened->first, opened->second, true);
  gap(24.0f);
  ImGui::EndGroup();
}

}  // namespace qorven
