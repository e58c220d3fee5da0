#!/usr/bin/env bash
# Runs every fuzz target on all cores (FUZZ_JOBS) for at most SECONDS (default 600), or
# until it has made FUZZ_RUNS executions when that is set, keeping each target's corpus in
# build/fuzz/corpus/NAME, and prints one line per target:
#   fuzz NAME executions N seconds S findings F
# Findings (crash-*, leak-*, timeout-*, oom-*) are left in build/fuzz/findings/NAME.
# Usage: scripts/fuzz.sh [BUILD_DIR] [SECONDS] [TARGET...]
set -uo pipefail
build=${1:-build/fuzz}
seconds=${2:-600}
shift 2 2>/dev/null || shift $#
jobs=${FUZZ_JOBS:-$(nproc)}
runs=${FUZZ_RUNS:-0}
bin="$build/bin"
seeds="$build/seeds"
rm -rf "$seeds"
"$bin/make_fuzz_seeds" "$seeds"
# The captured settings files are real seeds for the section reader.
cp "$(dirname "$0")/../tests/data/windows/ini/"*.ini "$seeds/settings/"

# The total of executions so far: fork mode prints it on its status lines as "#N: cov: ...";
# a worker's own lines ("#N<tab>NEW ...") count only its part.
executions() { grep -oE '^#[0-9]+:' "$1" | tail -1 | tr -d '#:'; }

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$bin" && ls fuzz_* | sed 's/^fuzz_//'))
status=0
for name in "${targets[@]}"; do
  target="$bin/fuzz_$name"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  # The rewrite reads a module too, and shares its dictionary.
  dict=""
  if [ -f "fuzz/$name.dict" ]; then
    dict="-dict=fuzz/$name.dict"
  elif [ "$name" = "rewrite" ]; then
    dict="-dict=fuzz/index.dict"
  fi
  start=$(date +%s)
  # A session of its own, so that stopping it early stops its worker processes too.
  setsid "$target" -fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$findings/" $dict "$corpus" "$seeds/$name" >"$log" 2>&1 &
  pid=$!
  if [ "$runs" -gt 0 ]; then
    while kill -0 "$pid" 2>/dev/null; do
      sleep 2
      done_so_far=$(executions "$log")
      if [ "${done_so_far:-0}" -ge "$runs" ]; then
        kill -TERM -- "-$pid" 2>/dev/null
        break
      fi
    done
  fi
  wait "$pid"
  code=$?
  # Stopped on reaching FUZZ_RUNS: ended by us, not by a finding.
  [ "$runs" -gt 0 ] && [ "$(executions "$log")" -ge "$runs" ] && [ "$code" -ne 0 ] && code=0
  end=$(date +%s)
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz $name executions $(executions "$log") seconds $((end - start)) findings $found"
  if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    tail -40 "$log" >&2
  fi
done
exit $status
