#pragma once
// The whole state of the desktop application. The UI thread owns it; worker
// threads reach it only through the result channel.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/toolkit.h"
#include "search/ask.h"
#include "search/cache.h"
#include "compute/jobs.h"

namespace qorven {

// One figure as the page shows it: its texture (none when the figure has no
// image) and the figure's texts and image.
struct ShownFigure {
  std::optional<Texture> texture;
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const RasterImage> image;
};

struct CapabilityPage {
  std::string key;
  std::string title;
  std::string topic;
  CapabilityForm form;
  const ModelEntry* model = nullptr;
  const CapData* cap_data = nullptr;  // the display index's record, when it has one
  std::vector<ShownFigure> figures;
  std::optional<ComputedAnswer> answer;
  bool figures_dark = false;
  bool computing = false;
};

struct HomePage {};
struct OverviewPage {
  std::string model_id;
};
using Page = std::variant<HomePage, OverviewPage, std::unique_ptr<CapabilityPage>>;

// A capability named by its model id and key.
using CapabilityRef = std::pair<std::string, std::string>;

struct DesktopApp {
  DesktopApp(ResultChannel channel, bool dark_theme)
      : result_sender(std::move(channel.sender)), result_receiver(std::move(channel.receiver)), dark(dark_theme) {}

  Page page = HomePage{};
  ResultSender result_sender;
  ResultReceiver result_receiver;
  std::string search_query;
  std::string question_text;
  std::optional<Read> ask_result;
  std::optional<NotRead> not_read;
  std::optional<std::string> focus_input;
  std::optional<CapabilityRef> asked;
  std::optional<CapabilityRef> reveal;
  std::size_t selected_hit = 0;
  std::uint64_t job_id = 0;
  bool dark = false;
  bool focus_search = false;
  bool about_open = false;
  bool scroll_to_top = false;
  // One-shot: the theme button was clicked; the switch waits for the end of
  // the frame, past every style push of the panels drawn in it.
  bool theme_switch_requested = false;

  // The open capability page, or null on any other page.
  CapabilityPage* capability_page() {
    auto* open = std::get_if<std::unique_ptr<CapabilityPage>>(&page);
    return open ? open->get() : nullptr;
  }
};

}  // namespace qorven
