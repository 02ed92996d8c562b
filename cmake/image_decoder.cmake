# The image decoder (src/shell/gtk/images/decoder_main.cpp): the helper process in which a page's
# image data is decoded, built beside the GTK backend's module and installed beside it, with the
# GdkPixbuf loaders cache that names the only decoders it may use. Included by src/CMakeLists.txt
# once the module's folder (KELUNA_MODULE_DIR) and the shell's core are defined.
include_guard(GLOBAL)
include(GNUInstallDirs)

pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)

# The loaders cache: the system's loader modules of the web's image formats, as this system's
# GdkPixbuf describes them. PNG and JPEG are built into Debian's GdkPixbuf (a system whose
# GdkPixbuf has them as modules gets those listed too); the others must be there, for an
# image the web shows in such a format would otherwise be refused.
pkg_get_variable(KELUNA_PIXBUF_QUERY_LOADERS gdk-pixbuf-2.0 gdk_pixbuf_query_loaders)
pkg_get_variable(KELUNA_PIXBUF_MODULE_DIR gdk-pixbuf-2.0 gdk_pixbuf_moduledir)
if(NOT EXISTS "${KELUNA_PIXBUF_QUERY_LOADERS}")
  message(FATAL_ERROR "GdkPixbuf's gdk-pixbuf-query-loaders is missing "
                      "(${KELUNA_PIXBUF_QUERY_LOADERS}): install libgdk-pixbuf2.0-bin")
endif()
set(_keluna_web_loaders)
foreach(format IN ITEMS png jpeg gif bmp ico svg)
  file(GLOB _keluna_loader "${KELUNA_PIXBUF_MODULE_DIR}/libpixbufloader-${format}.so")
  if(NOT _keluna_loader AND NOT format MATCHES "^(png|jpeg)$")
    message(FATAL_ERROR "GdkPixbuf has no ${format} decoder in ${KELUNA_PIXBUF_MODULE_DIR} "
                        "(SVG's comes with librsvg2-common)")
  endif()
  list(APPEND _keluna_web_loaders ${_keluna_loader})
endforeach()
set(KELUNA_IMAGE_LOADERS "${KELUNA_MODULE_DIR}/keluna-image-loaders.cache")
add_custom_command(
  OUTPUT "${KELUNA_IMAGE_LOADERS}"
  COMMAND "${CMAKE_COMMAND}" "-DQUERY=${KELUNA_PIXBUF_QUERY_LOADERS}"
          "-DOUTPUT=${KELUNA_IMAGE_LOADERS}" "-DMODULES=${_keluna_web_loaders}"
          -P "${PROJECT_SOURCE_DIR}/cmake/write_loaders_cache.cmake"
  DEPENDS ${_keluna_web_loaders} "${PROJECT_SOURCE_DIR}/cmake/write_loaders_cache.cmake"
  COMMENT "Listing the decoders of the web's image formats for the image decoder"
  VERBATIM)
add_custom_target(keluna_image_loaders ALL DEPENDS "${KELUNA_IMAGE_LOADERS}")
unset(_keluna_web_loaders)
unset(_keluna_loader)

# What the decoder does, in a library its unit tests reach: decoding data into its reply, and the
# confinement it puts on itself.
add_library(keluna_image_decoding STATIC
  shell/gtk/images/decode.cpp
  shell/gtk/images/sandbox.cpp)
keluna_include_root(keluna_image_decoding
  PUBLIC shell/gtk/images/decode.hpp shell/gtk/images/sandbox.hpp
  PRIVATE shell/gtk)
target_link_libraries(keluna_image_decoding
  PUBLIC keluna_shell_core PkgConfig::PIXBUF
  PRIVATE PkgConfig::SECCOMP keluna_warnings)

add_executable(keluna-image-decoder shell/gtk/images/decoder_main.cpp)
target_link_libraries(keluna-image-decoder PRIVATE keluna_image_decoding keluna_warnings)
# Its allocation functions stand in for the C library's in every library of the process (the
# decoders are loaded later, from the loaders cache): they must be in its dynamic symbol table.
target_link_options(keluna-image-decoder PRIVATE
  -Wl,--export-dynamic-symbol=malloc -Wl,--export-dynamic-symbol=calloc
  -Wl,--export-dynamic-symbol=realloc -Wl,--export-dynamic-symbol=memalign
  -Wl,--export-dynamic-symbol=aligned_alloc -Wl,--export-dynamic-symbol=posix_memalign)
set_target_properties(keluna-image-decoder PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${KELUNA_MODULE_DIR}")
add_dependencies(keluna-image-decoder keluna_image_loaders)

# The shell's side: decoders started and heard on the main loop, in a library that the module
# links and the unit tests reach.
add_library(keluna_image_decoder_client STATIC shell/gtk/images/decoder.cpp)
set_target_properties(keluna_image_decoder_client PROPERTIES POSITION_INDEPENDENT_CODE ON)
keluna_include_root(keluna_image_decoder_client
  PUBLIC shell/gtk/images/decoder.hpp
  PRIVATE shell/gtk)
target_link_libraries(keluna-gtk PRIVATE keluna_image_decoder_client)
# Compiled for size, as the rest of the backend (src/CMakeLists.txt says why).
target_compile_options(keluna_image_decoder_client PRIVATE
                       $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
target_link_libraries(keluna_image_decoder_client
  PUBLIC keluna_shell_core PkgConfig::GIO
  PRIVATE ${CMAKE_DL_LIBS} keluna_warnings)

if(NOT APPLE)
  install(TARGETS keluna-image-decoder RUNTIME DESTINATION "${CMAKE_INSTALL_LIBDIR}/keluna")
  install(FILES "${KELUNA_IMAGE_LOADERS}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/keluna")
endif()
