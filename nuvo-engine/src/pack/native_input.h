#pragma once
// A procedure input after coercion: the typed value a native procedure
// receives. Made by the number reading of the solving front and by input
// coercion; read by the dispatcher, which turns it into a runtime value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nuvo {

// One edge of an edge list: two node names and an optional weight.
struct Edge {
  std::string u;
  std::string v;
  std::optional<double> weight;
  bool operator==(const Edge&) const = default;
};

// The order is fixed: it is the order of the variants below.
enum class NativeKind : std::uint8_t { Number, Integer, Text, Boolean, Vector, Matrix, Edges };

using NativeMatrix = std::vector<std::vector<double>>;

class NativeInput {
 public:
  static NativeInput number(double x) { return NativeInput(Value(std::in_place_index<0>, x)); }
  static NativeInput integer(std::int64_t n) { return NativeInput(Value(std::in_place_index<1>, n)); }
  static NativeInput text(std::string t) { return NativeInput(Value(std::in_place_index<2>, std::move(t))); }
  static NativeInput boolean(bool b) { return NativeInput(Value(std::in_place_index<3>, b)); }
  static NativeInput vector(std::vector<double> items) {
    return NativeInput(Value(std::in_place_index<4>, std::move(items)));
  }
  static NativeInput matrix(NativeMatrix rows) {
    return NativeInput(Value(std::in_place_index<5>, std::move(rows)));
  }
  static NativeInput edges(std::vector<Edge> edges) {
    return NativeInput(Value(std::in_place_index<6>, std::move(edges)));
  }

  NativeKind kind() const noexcept { return static_cast<NativeKind>(value_.index()); }

  // The bytes of the text a list was read from, which the request holds
  // beside the list while it is solved; 0 for a list sent as numbers.
  std::size_t text_bytes() const noexcept { return text_bytes_; }
  NativeInput read_from_text(std::size_t bytes) && {
    text_bytes_ = bytes;
    return std::move(*this);
  }

  // Accessors; asking a value of another kind panics.
  double as_number() const { return get<0>(); }
  std::int64_t as_integer() const { return get<1>(); }
  const std::string& as_text() const { return get<2>(); }
  bool as_boolean() const { return get<3>(); }
  const std::vector<double>& as_vector() const { return get<4>(); }
  const NativeMatrix& as_matrix() const { return get<5>(); }
  const std::vector<Edge>& as_edges() const { return get<6>(); }

  // The same value, wherever it was read from.
  friend bool operator==(const NativeInput& a, const NativeInput& b) { return a.value_ == b.value_; }

 private:
  using Value = std::variant<double, std::int64_t, std::string, bool, std::vector<double>,
                             NativeMatrix, std::vector<Edge>>;
  explicit NativeInput(Value value) : value_(std::move(value)) {}

  template <std::size_t I>
  const std::variant_alternative_t<I, Value>& get() const {
    if (value_.index() != I) wrong_kind(static_cast<NativeKind>(I));
    return *std::get_if<I>(&value_);
  }
  [[noreturn]] void wrong_kind(NativeKind asked) const;

  Value value_;
  std::size_t text_bytes_ = 0;
};

}  // namespace nuvo
