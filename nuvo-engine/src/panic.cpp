/*
 * Throws the Panic that carries the message of a defect.
 */
#include "panic.h"

namespace nuvo {

void panic(const std::string& message) { throw Panic(message); }

}  // namespace nuvo
