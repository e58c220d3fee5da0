#!/usr/bin/env bash
# Writes the README's picture of the Windows window, QSPatcher.exe under Wine on Xvfb.
# Usage: scripts/screenshot_windows.sh [WINDOWS_BUILD_DIR [OUT.png]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
out=$(realpath -m "${2:-docs/screenshot-windows.png}")
source scripts/wine_session.sh
start_wine_session "$build"
wine "$build/bin/make_screenshot_windows.exe" "Z:$out" 2> >(grep -v "Read access denied" >&2)
