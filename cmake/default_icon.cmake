# The default window icon: bundle/icons/32x32.png decoded at build time into a C++ source
# (32x32 straight RGBA bytes) and compiled into the static library keluna_default_icon.
# Nothing is read at run time. Link keluna_default_icon and include
# "app/default_window_icon.hpp" to use keluna::default_window_icon_rgba().
include_guard(GLOBAL)

find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

set(KELUNA_DEFAULT_ICON_PNG "${PROJECT_SOURCE_DIR}/bundle/icons/32x32.png"
    CACHE INTERNAL "PNG compiled into the program as the default window icon")

set(_keluna_icon_tool "${PROJECT_SOURCE_DIR}/bundle/icons/png_to_cpp.py")
set(_keluna_icon_cpp "${CMAKE_BINARY_DIR}/generated/default_window_icon.cpp")

add_custom_command(
  OUTPUT "${_keluna_icon_cpp}"
  COMMAND Python3::Interpreter "${_keluna_icon_tool}" "${KELUNA_DEFAULT_ICON_PNG}"
          "${_keluna_icon_cpp}" --size 32 --header app/default_window_icon.hpp
          --function keluna::default_window_icon_rgba
  DEPENDS "${KELUNA_DEFAULT_ICON_PNG}" "${_keluna_icon_tool}"
  COMMENT "Embedding bundle/icons/32x32.png as the default window icon"
  VERBATIM)

add_library(keluna_default_icon STATIC "${_keluna_icon_cpp}"
            "${PROJECT_SOURCE_DIR}/src/app/default_window_icon.hpp")
keluna_include_root(keluna_default_icon PUBLIC app/default_window_icon.hpp)
target_compile_features(keluna_default_icon PUBLIC cxx_std_20)
set_target_properties(keluna_default_icon PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(keluna_default_icon PRIVATE keluna_warnings)

unset(_keluna_icon_tool)
unset(_keluna_icon_cpp)
