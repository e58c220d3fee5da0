#!/usr/bin/env bash
# Runs the tests of the Windows build under Wine, in a private prefix made for this run in a
# temporary folder and removed afterwards; the user's own prefix is never touched.
# Usage: scripts/test_windows.sh [WINDOWS_BUILD_DIR [HOST_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
host=${2:-build/windows-host}
jobs=${JOBS:-$(nproc)}

start=$(date +%s)
source scripts/wine_session.sh
start_wine_session "$build"
echo "test-windows: prefix ready in $(($(date +%s) - start)) s"

# Under load a Wine process now and then ends within milliseconds, before the test's main runs,
# printing nothing (one case in a few hundred runs): such a case runs once more. A case that
# fails twice fails the run.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2
# Then, with the Windows programs done, the host side in the same prefix: the Linux registry
# reader on what Wine wrote, and qspatch.exe against the Linux qspatch.
"$host/bin/qs_windows_host_tests"
echo "test-windows: done in $(($(date +%s) - start)) s"
