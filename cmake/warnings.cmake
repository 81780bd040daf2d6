# Project-wide compile options. Results must be identical bit for bit to the
# reference digits, so no contraction into fused multiply-add and no fast math.
add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -ffp-contract=off -fno-fast-math
)

# clang reports libstdc++ 12's own call of the deprecated get_temporary_buffer
# (inside std::stable_sort) at every instantiation; g++, the default compiler,
# still reports deprecated uses in our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wno-deprecated-declarations)
endif()
