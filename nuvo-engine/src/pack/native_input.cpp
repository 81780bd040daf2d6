/*
 * Reports a NativeInput read as the wrong kind, by a panic that names both kinds.
 */
#include "pack/native_input.h"

#include "panic.h"

namespace nuvo {

namespace {

const char* kind_name(NativeKind kind) {
  switch (kind) {
    case NativeKind::Number: return "Number";
    case NativeKind::Integer: return "Integer";
    case NativeKind::Text: return "Text";
    case NativeKind::Boolean: return "Boolean";
    case NativeKind::Vector: return "Vector";
    case NativeKind::Matrix: return "Matrix";
    case NativeKind::Edges: return "Edges";
  }
  return "?";
}

}  // namespace

// Asking a number for its vector gives "NativeInput: asked for Vector, holds Number".
void NativeInput::wrong_kind(NativeKind asked) const {
  panic(std::string("NativeInput: asked for ") + kind_name(asked) + ", holds " + kind_name(kind()));
}

}  // namespace nuvo
