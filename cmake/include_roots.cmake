# Include roots: every library gives its consumers a folder of its own that holds its public
# headers and nothing else, and compiles its own sources against a second folder that holds
# only its own source folders. A source that includes another library's internal header, or a
# library it does not link, then fails to compile instead of quietly depending on it.
#
# The folders live in the build tree and hold links to the headers in src/, so code keeps
# including "url/url.hpp" or "shell/app.hpp" as written.
#
# keluna_include_root(<target> [PUBLIC <header>...] [PRIVATE <folder>...])
#   PUBLIC:  headers, relative to src/, that consumers of <target> may include;
#   PRIVATE: folders, relative to src/, whose every header <target>'s own sources may include.
include_guard(GLOBAL)

function(keluna_include_root target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  set(public_root "${CMAKE_BINARY_DIR}/include/${target}")
  set(private_root "${CMAKE_BINARY_DIR}/include-private/${target}")
  file(REMOVE_RECURSE "${public_root}" "${private_root}")
  file(MAKE_DIRECTORY "${public_root}" "${private_root}")
  foreach(header IN LISTS ARG_PUBLIC)
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${header}")
      message(FATAL_ERROR "${target}: public header src/${header} does not exist")
    endif()
    cmake_path(GET header PARENT_PATH folder)
    file(MAKE_DIRECTORY "${public_root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${header}" "${public_root}/${header}" SYMBOLIC)
  endforeach()
  foreach(folder IN LISTS ARG_PRIVATE)
    cmake_path(GET folder PARENT_PATH parent)
    if(parent)
      file(MAKE_DIRECTORY "${private_root}/${parent}")
    endif()
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${private_root}/${folder}" SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${public_root}")
  else()
    target_include_directories(${target} PUBLIC "${public_root}" PRIVATE "${private_root}")
  endif()
endfunction()
