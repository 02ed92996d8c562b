#!/bin/sh
# Renders the application icon from keluna.svg into the PNG sizes used by the Linux
# icon theme and the default window icon, and into icon.icns for the macOS bundle.
# Needs rsvg-convert (librsvg2-bin) and png2icns (icnsutils). The outputs are kept in
# the repository, so run this again after every change to keluna.svg.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
svg="$here/keluna.svg"

for tool in rsvg-convert png2icns; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "render.sh: $tool not found (apt-get install librsvg2-bin icnsutils)" >&2
    exit 1
  }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

render() { # size output
  rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio --format png \
    --output "$tmp/out.png" "$svg"
  mv "$tmp/out.png" "$2"
}

render 32 "$here/32x32.png"
render 64 "$here/64x64.png"
render 128 "$here/128x128.png"
render 256 "$here/128x128@2x.png"

# The ICNS format has no plain 64x64 element that png2icns can write, so the family
# holds 32, 128 and 256 px; macOS scales between them.
png2icns "$tmp/icon.icns" "$here/32x32.png" "$here/128x128.png" "$here/128x128@2x.png" >/dev/null
mv "$tmp/icon.icns" "$here/icon.icns"

echo "rendered: 32x32.png 64x64.png 128x128.png 128x128@2x.png icon.icns"
