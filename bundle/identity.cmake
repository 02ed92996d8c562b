# The product's identity, shared by the macOS bundle metadata, the Linux desktop files'
# install rules and the Debian package. The version is the project's own.

set(KELUNA_APP_ID "com.solvanta.keluna.desktop")
set(KELUNA_PRODUCT_NAME "KELUNA")
set(KELUNA_PRODUCT_VERSION "${PROJECT_VERSION}")
set(KELUNA_PACKAGE_NAME "keluna-desktop")
set(KELUNA_SUMMARY "Desktop shell for the KELUNA booking portal")
set(KELUNA_URL_SCHEME "com.solvanta.keluna")
set(KELUNA_EXECUTABLE_NAME "keluna")
set(KELUNA_MACOS_MINIMUM_VERSION "10.13")
set(KELUNA_VENDOR "Solvanta")
set(KELUNA_HOMEPAGE "https://keluna.solvanta.com/")
set(KELUNA_MAINTAINER "Solvanta KELUNA desktop team <keluna-desktop@solvanta.com>")
