#!/usr/bin/env bash
# Writes what a player downloads into dist/, named with the project's version:
# QSPatcher-VERSION-windows-x64.zip (QSPatcher.exe, qspatch.exe, QSScripts.dat and a README.txt
# with CR LF line ends), and for Linux a .deb and a .tar.gz (CPack), then checks them: the zip
# unpacked into a folder whose name has spaces, both programs started from there under Wine;
# the .deb unpacked into a scratch root and its qspatch run from there.
# Usage: scripts/dist.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
windows=${1:-build/windows}
linux=${2:-build/dist}
version=$(sed -n 's/^project(QSPatcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p dist
out=$(realpath dist)

name="QSPatcher-$version-windows-x64"
stage=$(mktemp -d "${TMPDIR:-/tmp}/qs-dist.XXXXXX")
scratch=""
cleanup() { rm -rf "$stage" ${scratch:+"$scratch"}; }
trap cleanup EXIT
mkdir "$stage/$name"
cp "$windows/bin/QSPatcher.exe" "$windows/bin/qspatch.exe" "$windows/bin/QSScripts.dat" \
   "$stage/$name/"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' docs/README-windows.txt >"$stage/$name/README.txt"
rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
(cd "$linux" && cpack -G "DEB;TGZ" -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -l "$out"

# The checks.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qs-dist-check.XXXXXX")
root="$scratch/deb root"
mkdir -p "$root"
dpkg -x "$out/qspatcher_${version}_amd64.deb" "$root"
"$root/usr/bin/qspatch" ref >"$scratch/ref.txt"
[ -s "$scratch/ref.txt" ] || { echo "dist: qspatch ref from the .deb printed nothing" >&2; exit 1; }
for file in usr/bin/QSPatcher usr/bin/QSScripts.dat usr/share/applications/qspatcher.desktop \
            usr/share/icons/hicolor/48x48/apps/qspatcher.png; do
  [ -e "$root/$file" ] || { echo "dist: the .deb lacks /$file" >&2; exit 1; }
done
dpkg-deb -f "$out/qspatcher_${version}_amd64.deb" Depends | grep -q libqt6widgets6 ||
  { echo "dist: the .deb declares no Qt 6" >&2; exit 1; }
tar -tzf "$out/QSPatcher-$version-linux-x86_64.tar.gz" | grep -q "bin/QSScripts.dat" ||
  { echo "dist: the .tar.gz lacks QSScripts.dat" >&2; exit 1; }
echo "dist: the .deb's qspatch ref printed $(wc -l <"$scratch/ref.txt") lines"

unpacked="$scratch/Program Files/QS Patcher"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$out/$name.zip")
if grep -qv $'\r$' "$unpacked/$name/README.txt"; then
  echo "dist: README.txt has a line without CR LF" >&2
  exit 1
fi
source scripts/wine_session.sh
start_wine_session "$windows"
wine "$unpacked/$name/qspatch.exe" ref >"$scratch/ref-windows.txt" 2>/dev/null
cmp -s <(tr -d '\r' <"$scratch/ref-windows.txt") "$scratch/ref.txt" ||
  { echo "dist: qspatch.exe ref from the zip differs from the Linux one" >&2; exit 1; }
wine "$windows/bin/qs_dist_check.exe" "Z:$unpacked/$name/QSPatcher.exe" 2> >(grep -v "Read access denied" >&2)
echo "dist: both programs started from the zip in a folder with spaces"
