#!/usr/bin/env bash
# The index benchmark of the Windows build under Wine, in a private prefix (as the tests run).
# Ends with "bench index-windows ratio R".
# Usage: scripts/bench_windows.sh [WINDOWS_BUILD_DIR [BOOKS [REPEAT]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
source scripts/wine_session.sh
start_wine_session "$build"
wine "$build/bin/bench_index_windows.exe" 'C:\' "${2:-50000}" "${3:-5}" \
  2> >(grep -v "Read access denied" >&2)
