# Packaging: the Debian package (`cmake --build <dir> --target package`, or `cpack -G DEB`).
# The files it ships come from the install rules in bundle/CMakeLists.txt. Included at the
# end of the top-level CMakeLists.txt, after add_subdirectory(bundle).
include("${PROJECT_SOURCE_DIR}/cmake/default_icon.cmake")
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME "${KELUNA_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${KELUNA_VENDOR}")
set(CPACK_PACKAGE_VERSION "${KELUNA_PRODUCT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${KELUNA_SUMMARY}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "KELUNA opens the KELUNA booking portal in a desktop window of its own\n"
    "and handles the ${KELUNA_URL_SCHEME}:// links that bring sign-in\n"
    "back to the application.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KELUNA_HOMEPAGE}")
set(CPACK_PACKAGE_CONTACT "${KELUNA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR "DEB")
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${KELUNA_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELUNA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELUNA_HOMEPAGE}")
# What the program runs: the launcher that hands links to the default handlers. Library
# dependencies are added to it, read off the installed binaries by dpkg-shlibdeps (dpkg-dev).
# The SVG decoder that the image decoder's loaders cache names (librsvg's GdkPixbuf loader) is
# loaded by GdkPixbuf, never linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, librsvg2-common")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Spell checking in the page's text fields: the engine's spell checker (enchant, a dependency of
# the engine's library) finds no words without a dictionary; the user's language's, where one
# is installed, else American English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")

# Maintainer scripts: register the desktop entry (the URL scheme handler) and the icons.
set(KELUNA_DEB_DATADIR "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}")
set(_keluna_deb_scripts)
foreach(script IN ITEMS postinst postrm)
  configure_file("${PROJECT_SOURCE_DIR}/bundle/debian/${script}.in"
                 "${CMAKE_BINARY_DIR}/debian/${script}" @ONLY)
  list(APPEND _keluna_deb_scripts "${CMAKE_BINARY_DIR}/debian/${script}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_keluna_deb_scripts}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
unset(_keluna_deb_scripts)

include(CPack)
