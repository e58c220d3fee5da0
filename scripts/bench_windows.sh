#!/usr/bin/env bash
# The index benchmark of the Windows build under Wine, in a private prefix (as the tests run):
# a module of books only, then modules of the small and the usual mix of MB megabytes, each
# with its "bench NAME ratio R" ("bench index-windows ratio R": the usual mix); then the
# window benchmark's figures.
# Usage: scripts/bench_windows.sh [WINDOWS_BUILD_DIR [MB [REPEAT [BOOKS]]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
source scripts/wine_session.sh
start_wine_session "$build"
wine "$build/bin/bench_index_windows.exe" 'C:\' "${2:-100}" "${3:-5}" "${4:-50000}" \
  2> >(grep -v "Read access denied" >&2)
# The window's cost to a scan of about 300 MB, and its longest wait during the scans. Ends with
# "bench window-windows ratio R".
wine "$build/bin/bench_window_windows.exe" 'C:\' "${WINDOW_BOOKS:-2300000}" "${WINDOW_REPEAT:-3}" \
  2> >(grep -v "Read access denied" >&2)
