#pragma once
// The time-series model as the rest of the program sees it: the embedded
// model pack, loaded once, with the native dispatcher of its procedures.
#include <mutex>
#include <string_view>

#include "pack/model.h"

namespace time_series {

// The one Model of the process, built on first use from any thread and
// immutable afterwards. A pack that does not load is a defect of the build:
// the call panics, and the next call tries again.
const nuvo::Model& model();

// The registration itself: the pack text loaded, with the dispatcher set.
nuvo::Model build_model(std::string_view pack_text);

// A Model built once by `build` on the first get(); callers that arrive
// meanwhile wait for it. A build that panics leaves the slot empty, so the
// next get() builds again.
class ModelSlot {
 public:
  using Builder = nuvo::Model (*)();
  explicit ModelSlot(Builder build) : build_(build) {}
  ModelSlot(const ModelSlot&) = delete;
  ModelSlot& operator=(const ModelSlot&) = delete;
  ~ModelSlot() { delete model_; }

  const nuvo::Model& get();

 private:
  Builder build_;
  std::once_flag once_;
  const nuvo::Model* model_ = nullptr;
};

}  // namespace time_series
