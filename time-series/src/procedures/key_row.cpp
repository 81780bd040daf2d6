/*
 * Turns an optional input's stored default into a new runtime value, with `kind` alone choosing
 * which field is read and which type comes out.
 */
#include "procedures/key_row.h"

#include <string>

namespace time_series {

nuvo::PyValue default_value(const Default& fallback) {
  switch (fallback.kind) {
    case Default::Kind::None: return nuvo::make_none();
    case Default::Kind::Int: return nuvo::make_int(fallback.integer);
    case Default::Kind::Float: return nuvo::make_float(fallback.real);
    case Default::Kind::Str: return nuvo::make_str(std::string(fallback.text));
  }
  nuvo::panic("unknown default kind");
}

}  // namespace time_series
