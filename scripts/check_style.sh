#!/usr/bin/env bash
# The layout that .clang-format gives, the layers' one-way includes (check_layers.sh), and
# .clang-tidy's checks on the core libraries.
# Usage: scripts/check_style.sh BUILD_DIR   (a configured build with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check_style.sh BUILD_DIR}

find src tests bench fuzz data \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

scripts/check_layers.sh

# The Win32 files build only in the cross build, whose compile commands are not this one's.
mapfile -t core < <(ls src/platform/*.cpp src/module/*.cpp src/patch/*.cpp src/control/*.cpp |
                      grep -v '_win32\.cpp$')
run-clang-tidy -quiet -p "$build" -j "${JOBS:-$(nproc)}" "${core[@]}" > "$build/clang-tidy.log" 2>&1 ||
  { grep -v 'warnings generated\|^Suppressed\|^Use -header-filter' "$build/clang-tidy.log"; exit 1; }
echo "style: clang-format and clang-tidy clean"
