# Build step (cmake -P): writes OUTPUT, a C++ source defining FUNCTION (declared in HEADER),
# which returns the text of the page script INPUT in a raw string literal. Run by
# keluna_embed_script (page_scripts.cmake).
foreach(variable INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "script_to_cpp.cmake: -D${variable}=... is missing")
  endif()
endforeach()

file(READ "${INPUT}" text)
# The raw string ends at the first ")keluna_js\"": a script must not contain it.
set(delimiter "keluna_js")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains )${delimiter}\", which would end its C++ literal")
endif()

get_filename_component(source_name "${INPUT}" NAME)
set(source "// Generated at build time from ${source_name} by script_to_cpp.cmake. Do not edit.
#include \"${HEADER}\"

std::string_view ${FUNCTION}() noexcept {
    return R\"${delimiter}(${text})${delimiter}\";
}
")
file(WRITE "${OUTPUT}" "${source}")
