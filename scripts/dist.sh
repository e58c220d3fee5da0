#!/usr/bin/env bash
# Writes what a player downloads into dist/, named with the project's version:
# QSPatcher-VERSION-windows-x64.zip (QSPatcher.exe and qspatch.exe stripped, QSScripts.dat,
# and README.txt and LICENSE.txt with CR LF line ends), and for Linux a .deb and a .tar.gz
# (CPack), then checks them: the zip's exact contents, unpacked into a folder whose name has
# spaces and both programs started from there under Wine with their version resources read;
# the .deb by lintian, its metainfo by appstreamcli, its desktop entry by
# desktop-file-validate, its MIME types by update-mime-database, its Depends against
# dpkg-shlibdeps run here; the .deb and the .tar.gz unpacked and their qspatch run from there.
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
cp "$windows/bin/QSScripts.dat" "$stage/$name/"
for program in QSPatcher.exe qspatch.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$name/$program" "$windows/bin/$program"
done
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' docs/README-windows.txt >"$stage/$name/README.txt"
sed -e 's/$/\r/' LICENSE >"$stage/$name/LICENSE.txt"
rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
(cd "$linux" && cpack -G "DEB;TGZ" -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -l "$out"

# The checks.
fail() { echo "dist: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qs-dist-check.XXXXXX")
deb="$out/qspatcher_${version}_amd64.deb"
root="$scratch/deb root"
mkdir -p "$root"
dpkg -x "$deb" "$root"
"$root/usr/bin/qspatch" ref >"$scratch/ref.txt"
[ -s "$scratch/ref.txt" ] || fail "qspatch ref from the .deb printed nothing"
app=io.github.qspatcher.QSPatcher
for file in usr/bin/QSPatcher usr/bin/qspatch usr/share/qspatcher/QSScripts.dat \
            usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
            usr/share/mime/packages/$app.xml usr/share/icons/hicolor/48x48/apps/qspatcher.png \
            usr/share/doc/qspatcher/copyright usr/share/doc/qspatcher/changelog.gz \
            usr/share/man/man1/qspatch.1.gz usr/share/man/man1/QSPatcher.1.gz; do
  [ -e "$root/$file" ] || fail "the .deb lacks /$file"
done
[ ! -e "$root/usr/bin/QSScripts.dat" ] || fail "the .deb puts QSScripts.dat in /usr/bin"
grep -q "^ Permission is hereby granted" "$root/usr/share/doc/qspatcher/copyright" &&
  grep -q "^License: Expat" "$root/usr/share/doc/qspatcher/copyright" ||
  fail "the .deb's copyright file is not the machine-readable MIT one"

# Depends: what dpkg-shlibdeps derives from the binaries here, the X11 platform plugin beside.
depends=$(dpkg-deb -f "$deb" Depends)
mkdir -p "$scratch/shlibdeps/debian"
printf 'Source: qspatcher\n\nPackage: qspatcher\nArchitecture: any\n' \
  >"$scratch/shlibdeps/debian/control"
derived=$(cd "$scratch/shlibdeps" &&
  dpkg-shlibdeps -O "$root/usr/bin/QSPatcher" "$root/usr/bin/qspatch" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$derived" ] || fail "dpkg-shlibdeps derived nothing"
sorted() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | sort; }
[ "$(sorted <<<"$depends")" = "$(sorted <<<"$derived, qt6-qpa-plugins")" ] ||
  fail "the .deb's Depends ($depends) is not dpkg-shlibdeps' ($derived) and qt6-qpa-plugins"
for needed in "libc6 (>= " "libstdc++6 (>= " "libgcc-s1" "libqt6widgets6 (>= 6."; do
  grep -qF "$needed" <<<"$depends" || fail "the .deb's Depends lacks $needed: $depends"
done

# Debian's, AppStream's and freedesktop's own checkers; the overrides are the README's.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian on the .deb"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app.metainfo.xml" >"$scratch/as.txt" ||
  { cat "$scratch/as.txt" >&2; fail "appstreamcli on the metainfo"; }
desktop-file-validate "$root/usr/share/applications/$app.desktop" ||
  fail "desktop-file-validate on the desktop entry"
grep -q "^MimeType=application/x-morrowind-plugin;application/x-morrowind-save;$" \
  "$root/usr/share/applications/$app.desktop" || fail "the desktop entry names no MIME types"
cp -r "$root/usr/share/mime" "$scratch/mime"
update-mime-database "$scratch/mime" 2>/dev/null
for glob in "application/x-morrowind-plugin:\*.esp" "application/x-morrowind-plugin:\*.esm" \
            "application/x-morrowind-save:\*.ess"; do
  grep -q ":$glob$" "$scratch/mime/globs2" || fail "the MIME types lack $glob"
done

# The .tar.gz unpacked anywhere: its qspatch finds the data in ../share/qspatcher.
tarball="$out/QSPatcher-$version-linux-x86_64.tar.gz"
mkdir -p "$scratch/tar root"
tar -xzf "$tarball" -C "$scratch/tar root"
tree="$scratch/tar root/QSPatcher-$version-linux-x86_64/usr"
[ -e "$tree/share/qspatcher/QSScripts.dat" ] || fail "the .tar.gz lacks share/qspatcher/QSScripts.dat"
grep -q "^ Permission is hereby granted" "$tree/share/doc/qspatcher/copyright" ||
  fail "the .tar.gz lacks the licence"
cmp -s <("$tree/bin/qspatch" ref) "$scratch/ref.txt" ||
  fail "qspatch ref from the .tar.gz differs from the .deb's"
echo "dist: the .deb passes lintian, appstreamcli, desktop-file-validate and dpkg-shlibdeps;" \
     "its qspatch ref printed $(wc -l <"$scratch/ref.txt") lines"

unpacked="$scratch/Program Files/QS Patcher"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$out/$name.zip")
[ "$(cd "$unpacked/$name" && ls | sort | tr '\n' ' ')" = \
  "LICENSE.txt QSPatcher.exe QSScripts.dat README.txt qspatch.exe " ] ||
  fail "the zip holds $(cd "$unpacked/$name" && ls | tr '\n' ' ')"
for text in README.txt LICENSE.txt; do
  ! grep -qv $'\r$' "$unpacked/$name/$text" || fail "$text has a line without CR LF"
done
for program in QSPatcher.exe qspatch.exe; do
  x86_64-w64-mingw32-objdump -h "$unpacked/$name/$program" | grep -q '\.debug' &&
    fail "$program in the zip is not stripped"
  [ -z "$(x86_64-w64-mingw32-nm "$unpacked/$name/$program" 2>/dev/null)" ] ||
    fail "$program in the zip keeps its symbols"
done
source scripts/wine_session.sh
start_wine_session "$windows"
wine "$unpacked/$name/qspatch.exe" ref >"$scratch/ref-windows.txt" 2>/dev/null
cmp -s <(tr -d '\r' <"$scratch/ref-windows.txt") "$scratch/ref.txt" ||
  { echo "dist: qspatch.exe ref from the zip differs from the Linux one" >&2; exit 1; }
wine "$windows/bin/qs_dist_check.exe" "Z:$unpacked/$name/QSPatcher.exe" "$version" \
  "Z:$unpacked/$name/qspatch.exe" 2> >(grep -v "Read access denied" >&2)
echo "dist: both programs started from the zip in a folder with spaces, version $version in both"
