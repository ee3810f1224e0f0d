#!/bin/sh
# Installs the build into a prefix of its own and checks what a desktop
# and the program itself look for there: a valid menu entry that starts the
# installed program, the icon, and MP3Probe and the button pictures beside
# the real program file.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/Kiva Präfix"

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/kivamp3player.desktop"
desktop-file-validate "$entry"
grep -qxF "Exec=\"$prefix/bin/kivamp3player\"" "$entry" || { echo "Exec does not name the installed launcher"; exit 1; }
grep -qx "Icon=kivamp3player" "$entry" || { echo "Icon is not the installed icon's name"; exit 1; }
test -s "$prefix/share/icons/hicolor/scalable/apps/kivamp3player.svg" || { echo "no icon"; exit 1; }

program=$(readlink -f "$prefix/bin/kivamp3player")
test -x "$program" || { echo "the launcher leads to no program"; exit 1; }
test -f "$(dirname "$program")/libMP3Probe.so" || { echo "MP3Probe is not beside the program"; exit 1; }
for face in Button129x22 Button129x22over Button86x22 Button86x22over; do
  test -s "$(dirname "$program")/$face.bmp" || { echo "$face.bmp is not beside the program"; exit 1; }
done
echo "installed under $prefix: entry, icon, program, MP3Probe and button pictures in place"
