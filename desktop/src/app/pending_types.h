#pragma once
// Stand-ins for the compute bridge's job records, as far as the shell moves
// them; the bridge's own definitions replace this header when they land.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qorven {

struct RasterImage {
  std::vector<std::uint8_t> pixels;  // width x height x 4 bytes, straight alpha
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct FigureImage {
  std::string slug;
  std::string title;
  std::string caption;
  std::string svg;
  std::shared_ptr<const RasterImage> image;  // none when the SVG could not be drawn
};

struct ComputedAnswer {
  std::string outcome;
  std::string message;
  bool solved = false;
};

struct Computed {
  ComputedAnswer answer;
  std::string figure_request;
  std::vector<FigureImage> figures;
  std::uint64_t job_id = 0;
  bool dark = false;
};

struct Redrawn {
  std::vector<FigureImage> figures;
  std::uint64_t job_id = 0;
  bool dark = false;
};

using JobResult = std::variant<Computed, Redrawn>;

}  // namespace qorven
