# embed_data(TARGET <target> NAME <symbol> FILE <path>)
# Compiles a data file into TARGET as a byte array (the assembler's .incbin, so
# large files cost nothing at configure time). The generated header <symbol>.h
# declares `std::span<const unsigned char> embedded::<symbol>()`.
function(embed_data)
  cmake_parse_arguments(ARG "" "TARGET;NAME;FILE" "" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(header ${out_dir}/${ARG_NAME}.h)
  set(source ${out_dir}/${ARG_NAME}.cpp)
  file(WRITE ${header}.in
"#pragma once
#include <span>
namespace embedded {
std::span<const unsigned char> ${ARG_NAME}();
}
")
  file(WRITE ${source}.in
"#include \"${ARG_NAME}.h\"
extern \"C\" const unsigned char ${ARG_NAME}_begin[];
extern \"C\" const unsigned char ${ARG_NAME}_end[];
asm(\".section .rodata\\n\"
    \".balign 16\\n\"
    \"${ARG_NAME}_begin:\\n\"
    \".incbin \\\"${ARG_FILE}\\\"\\n\"
    \"${ARG_NAME}_end:\\n\"
    \".byte 0\\n\"
    \".previous\\n\");
namespace embedded {
std::span<const unsigned char> ${ARG_NAME}() {
  return {${ARG_NAME}_begin, static_cast<std::size_t>(${ARG_NAME}_end - ${ARG_NAME}_begin)};
}
}
")
  configure_file(${header}.in ${header} COPYONLY)
  configure_file(${source}.in ${source} COPYONLY)
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${ARG_FILE})
  target_sources(${ARG_TARGET} PRIVATE ${source})
  target_include_directories(${ARG_TARGET} PUBLIC ${out_dir})
endfunction()
