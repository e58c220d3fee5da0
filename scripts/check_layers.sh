#!/usr/bin/env bash
# The layers of src/ point one way: platform, module, patch, control, then the faces and
# the command line (ui, ui_win32, cli), each including only its own headers and those of the
# layers before it; and what differs by system is chosen in src/platform alone, there in the
# files of one system or by if constexpr.
# Usage: scripts/check_layers.sh   (from anywhere; exits 1 and names each break)
set -euo pipefail
cd "$(dirname "$0")/.."
rank() {
  case $1 in
    platform) echo 0 ;; module) echo 1 ;; patch) echo 2 ;; control) echo 3 ;;
    cli | ui | ui_win32) echo 4 ;; *) echo 9 ;;
  esac
}
status=0
for layer in platform module patch control cli ui ui_win32; do
  own=$(rank "$layer")
  while IFS=: read -r file line text; do
    included=$(sed -n 's/^ *# *include "\([a-z_0-9]*\)\/.*/\1/p' <<<"$text")
    if [ -n "$included" ] && [ "$included" != "$layer" ] && [ "$(rank "$included")" -ge "$own" ]; then
      echo "$file:$line: $layer includes from $included, a layer above or beside it"
      status=1
    fi
  done < <(grep -rn '#include "' "src/$layer" || true)
done
if grep -rnE '^ *# *(if|ifdef|ifndef|elif)\b.*(_WIN32|__linux__|__APPLE__|_MSC_VER|__MINGW)' src \
     --include='*.cpp' --include='*.h' | grep -v '^src/platform/'; then
  echo "a choice by system above src/platform: give src/platform an interface and a file per system"
  status=1
fi
# In src/platform itself only the files of one system choose by system: NAME_linux.cpp and
# NAME_win32.cpp (and the few headers whose members' types differ).
if grep -nE '^ *# *(if|ifdef|ifndef|elif)\b.*(_WIN32|__linux__|__APPLE__|_MSC_VER|__MINGW)' \
     src/platform/*.cpp | grep -vE '^src/platform/[a-z0-9_]+_(linux|win32)\.cpp:'; then
  echo "a choice by system in a shared src/platform file: move it to NAME_linux.cpp and"
  echo "NAME_win32.cpp, or choose with if constexpr (kBuiltForWindows) where both build"
  status=1
fi
exit $status
