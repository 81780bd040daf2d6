#include "compute/figures.h"

namespace qorven {
namespace {

thread_local std::optional<LastSolve> last_solve;

}  // namespace

std::vector<FigureImage> request_figures(ModelAccessor /*model*/, std::string_view /*request_text*/,
                                         bool /*dark*/, float /*scale*/) {
  return {};
}

void set_last_solve(std::optional<LastSolve> record) { last_solve = std::move(record); }

std::optional<LastSolve> last_solve_for(std::string_view key) {
  if (!last_solve || last_solve->key != key) return std::nullopt;
  return last_solve;
}

}  // namespace qorven
