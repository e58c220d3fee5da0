#!/usr/bin/env bash
# Runs every benchmark of a build: each program bin/bench_NAME, in name order, in a
# scratch folder of its own that is removed afterwards. A benchmark adds itself by
# building such a program (bench/CMakeLists.txt) that takes --work DIR, prints its
# figures and ends with one line "bench NAME ratio R". Extra arguments go to each.
# Usage: scripts/bench.sh [BUILD_DIR] [ARGS...]   (default build/bench)
set -euo pipefail
build=${1:-build/bench}
shift || true
scratch_root=${QS_BENCH_DIR:-${TMPDIR:-/tmp}}
status=0
found=0
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  found=1
  work=$(mktemp -d "$scratch_root/qs-bench.XXXXXX")
  echo "== $(basename "$bench")"
  if ! "$bench" --work "$work" "$@"; then
    echo "bench: $(basename "$bench") failed" >&2
    status=1
  fi
  rm -rf "$work"
done
if [ "$found" -eq 0 ]; then
  echo "bench: no bench_* programs in $build/bin (build the bench preset first)" >&2
  exit 1
fi
exit $status
