# Page scripts: JavaScript kept as .js files in the tree and compiled into the program as text
# at build time, as the default window icon is. Nothing is read at run time.
#
# keluna_embed_script(<target> <file.js> HEADER <header> FUNCTION <namespace::name>)
# Generates a C++ source defining `std::string_view <namespace::name>() noexcept`, which
# <header> declares, returning the file's text as it is, and adds it to <target>'s sources.
include_guard(GLOBAL)

set(KELUNA_SCRIPT_TO_CPP "${CMAKE_CURRENT_LIST_DIR}/script_to_cpp.cmake"
    CACHE INTERNAL "The build step that writes a page script out as a C++ source")

function(keluna_embed_script target script)
  cmake_parse_arguments(ARG "" "HEADER;FUNCTION" "" ${ARGN})
  if(NOT ARG_HEADER OR NOT ARG_FUNCTION)
    message(FATAL_ERROR "keluna_embed_script(${target} ${script}) needs HEADER and FUNCTION")
  endif()
  get_filename_component(input "${script}" ABSOLUTE)
  get_filename_component(name "${script}" NAME_WE)
  set(output "${CMAKE_BINARY_DIR}/generated/scripts/${target}/${name}.cpp")
  file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${input}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DHEADER=${ARG_HEADER}"
            "-DFUNCTION=${ARG_FUNCTION}" -P "${KELUNA_SCRIPT_TO_CPP}"
    DEPENDS "${input}" "${KELUNA_SCRIPT_TO_CPP}"
    COMMENT "Embedding ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
