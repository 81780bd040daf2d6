# Project-wide compile options. Results must be identical bit for bit to the
# reference digits, so no contraction into fused multiply-add and no fast math.
add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -ffp-contract=off -fno-fast-math
)
