#include "procedures/frame_outputs.h"

#include <string>
#include <vector>

#include "procedures/body_support.h"
#include "py/repr.h"

namespace time_series {

using namespace nuvo;

namespace {

double value_back(double v, const SeriesFrame& frame, int move) {
  return move == kWithSeries ? series_back(v, frame) : unit_back(v, frame, move);
}

}  // namespace

PyResult outputs_back(const PyValue& result, const SeriesFrame& frame,
                      std::initializer_list<std::pair<std::string_view, int>> moves) {
  std::vector<std::pair<PyValue, PyValue>> entries;
  for (const auto& [key, value] : dict_pairs(result)) {
    PyValue moved = value;
    for (const auto& [name, move] : moves) {
      if (py_str(key) != name) continue;
      if (value.is(Kind::Float)) {
        moved = make_float(value_back(value.as_float(), frame, move));
      } else {
        std::vector<double> items = float_items(value);
        for (double& v : items) v = value_back(v, frame, move);
        moved = float_list(items);
      }
    }
    entries.emplace_back(key, std::move(moved));
  }
  return make_dict(std::move(entries));
}

}  // namespace time_series
