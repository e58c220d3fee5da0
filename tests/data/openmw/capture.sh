#!/bin/sh
# Captures what Debian's OpenMW 0.47 engine makes of each case in cases/: the data folders it
# adds and the content files it loads, in its own log lines. Needs the openmw package; the tests
# read only what this wrote. Run as root: the global openmw.cfg's data folder, and the folders
# a case's "system" file names, are made for the run and removed afterwards. Usage: tests/data/openmw/capture.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d /tmp/qs-openmw-capture.XXXXXX)
globaldata=/usr/share/games/openmw/data
madeglobal=
if [ ! -d "$globaldata" ]; then mkdir "$globaldata"; madeglobal=1; fi
trap 'rm -rf "$root"; [ -z "$madeglobal" ] || rmdir "$globaldata"' EXIT

# A header-only TES3 module the engine accepts, or bytes it refuses.
make_file() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, kind = sys.argv[1], sys.argv[2]
if kind == "bad":
    data = b"not a module at all, refused by the engine"
else:
    hedr = struct.pack("<fI32s256sI", 1.3, 0, b"qs", b"capture", 0)
    sub = b"HEDR" + struct.pack("<I", len(hedr)) + hedr
    data = b"TES3" + struct.pack("<III", len(sub), 0, 0) + sub
open(path, "wb").write(data)
PY
}

for case in "$here"/cases/*/; do
  name=$(basename "$case")
  home="$root/$name/home"
  mkdir -p "$home/.config/openmw" "$home/run"
  chmod 700 "$home/run"
  # files: one path a line under @ROOT@, a trailing "/" a folder, a leading "bad:" a module
  # the engine refuses.
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    kind=good
    path=$line
    case "$line" in bad:*) kind=bad; path=${line#bad:} ;; esac
    full="$root/$name/$path"
    case "$path" in
      */) mkdir -p "$full" ;;
      *) mkdir -p "$(dirname "$full")"; make_file "$full" "$kind" ;;
    esac
  done < "$case/files"
  sed "s|@ROOT@|$root/$name|g" "$case/openmw.cfg" > "$home/.config/openmw/openmw.cfg"
  # system: absolute folders made for this run only (what the tokens might name).
  made=
  if [ -f "$case/system" ]; then
    while IFS= read -r folder; do
      if [ ! -d "$folder" ]; then mkdir "$folder"; made="$made $folder"; fi
    done < "$case/system"
  fi
  args=
  [ ! -f "$case/args" ] || args=$(sed "s|@ROOT@|$root/$name|g" "$case/args")
  # shellcheck disable=SC2086
  (cd "$root/$name" && HOME="$home" XDG_RUNTIME_DIR="$home/run" SDL_AUDIODRIVER=dummy \
    timeout 60 /usr/games/openmw --no-sound $args >/dev/null 2>&1 || true)
  for folder in $made; do rmdir "$folder"; done
  grep -E 'Adding data directory|Loading content file|Error|Aborting' "$home/.config/openmw/openmw.log" \
    | sed -e 's/^\[[^]]*\] //' -e "s|$root/$name|@ROOT@|g" \
    | grep -v "/resources/vfs" > "$case/engine.txt" || true
  echo "$name:"; cat "$case/engine.txt"
done
