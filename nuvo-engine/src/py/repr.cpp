/*
 * Builds Python-style text for runtime values. py_repr hands the value to a fresh ReprWriter,
 * which appends to one string while it recurses through lists, tuples, dicts and sets and keeps a
 * stack of the containers still open, so cycles and deep nesting end. py_str departs from this
 * just for a top-level string or Fraction; a string inside a container keeps its repr form.
 */
#include "py/repr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "num/float_text.h"
#include "py/bigint.h"
#include "py/extension.h"
#include "text.h"

namespace nuvo {

namespace {

// Containers nested deeper than this, or already being printed further out
// (a container that holds itself), print as their brackets around "...".
constexpr std::size_t kMaxNesting = 400;

class ReprWriter {
 public:
  void write(const PyValue& v);
  std::string take() { return std::move(out_); }

 private:
  void write_items(SeqView items);
  void write_container(const PyValue& v, const char* open, const char* close);
  void write_complex(PyValue::ComplexParts c);

  std::string out_;
  // Containers being written now, outermost first. They are compared by address, so an equal but
  // distinct list is not mistaken for a cycle.
  std::vector<const Box*> open_boxes_;
};

void append_int(std::string& out, std::int64_t n) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room and ec needs no check.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  out.append(buffer, end);
}

void ReprWriter::write_items(SeqView items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out_ += ", ";
    write(items[i]);
  }
}

void ReprWriter::write_container(const PyValue& v, const char* open, const char* close) {
  out_ += open;
  if (open_boxes_.size() >= kMaxNesting ||
      std::find(open_boxes_.begin(), open_boxes_.end(), v.box()) != open_boxes_.end()) {
    out_ += "...";
    out_ += close;
    return;
  }
  // The entry stays just while the items are written. Without the matching pop, the second a in
  // [a, a] would print as "...".
  open_boxes_.push_back(v.box());
  if (v.is(Kind::Dict)) {
    const auto& pairs = dict_pairs(v);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i > 0) out_ += ", ";
      write(pairs[i].first);
      out_ += ": ";
      write(pairs[i].second);
    }
  } else {
    write_items(seq_view(v));
    // A one-item tuple needs the comma, as in (1,), since (1) would read as a parenthesised value.
    if (v.is(Kind::Tuple) && seq_size(v) == 1) out_ += ',';
  }
  open_boxes_.pop_back();
  out_ += close;
}

void ReprWriter::write_complex(PyValue::ComplexParts c) {
  std::string imag = complex_part_text(c.im);
  // A real part of positive zero is left out, giving 2j. Since -0.0 == 0.0 is true, signbit is
  // what keeps a negative zero visible in the parenthesised form.
  if (c.re == 0.0 && !std::signbit(c.re)) {
    out_ += imag;
    out_ += 'j';
    return;
  }
  out_ += '(';
  out_ += complex_part_text(c.re);
  // A negative imaginary part brings its own sign: 1 and 2 give (1+2j), 1 and -2 give (1-2j).
  if (imag.front() != '-') out_ += '+';
  out_ += imag;
  out_ += "j)";
}

void ReprWriter::write(const PyValue& v) {
  switch (v.kind()) {
    case Kind::None: out_ += "None"; break;
    case Kind::Bool: out_ += v.as_bool() ? "True" : "False"; break;
    case Kind::Int: append_int(out_, v.as_int()); break;
    case Kind::BigInt: {
      const BigInteger& b = bigint_value(v);
      if (auto text = bigint_to_decimal(b)) {
        out_ += *text;
      } else {
        out_ += "<int of ";
        // GMP's size is exact for base 2 and ignores the sign.
        out_ += std::to_string(mpz_sizeinbase(b.get_mpz_t(), 2));
        out_ += " bits>";
      }
      break;
    }
    case Kind::Float: out_ += float_repr(v.as_float()); break;
    case Kind::Complex: write_complex(v.as_complex()); break;
    case Kind::Fraction: {
      const Rational& r = fraction_value(v);
      out_ += "Fraction(";
      out_ += r.get_num().get_str(10);
      out_ += ", ";
      out_ += r.get_den().get_str(10);
      out_ += ')';
      break;
    }
    case Kind::Str: out_ += repr_str(str_text(v)); break;
    case Kind::List: write_container(v, "[", "]"); break;
    case Kind::Tuple: write_container(v, "(", ")"); break;
    case Kind::Dict: write_container(v, "{", "}"); break;
    case Kind::Set:
      // Empty braces would read as a dict.
      if (seq_size(v) == 0)
        out_ += "set()";
      else
        write_container(v, "{", "}");
      break;
    case Kind::Function: out_ += "<function>"; break;
    case Kind::Pattern:
    case Kind::Match:
    case Kind::Expr:
    case Kind::Poly:
    case Kind::Mpf: out_ += extension_of(v).repr(); break;
  }
}

}  // namespace

std::string py_repr(const PyValue& v) {
  ReprWriter writer;
  writer.write(v);
  return writer.take();
}

std::string py_str(const PyValue& v) {
  if (v.is(Kind::Str)) return str_text(v);
  if (v.is(Kind::Fraction)) {
    const Rational& r = fraction_value(v);
    // 3/1 prints as 3, and 3/4 as 3/4.
    if (r.get_den() == 1) return r.get_num().get_str(10);
    return r.get_num().get_str(10) + "/" + r.get_den().get_str(10);
  }
  return py_repr(v);
}

std::string complex_part_text(double x) {
  std::string text = float_repr(x);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::vector<std::string> repr_items(std::span<const PyValue> values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const PyValue& v : values) texts.push_back(py_repr(v));
  return texts;
}

}  // namespace nuvo
