#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 600) on all cores, keeping each target's
# corpus in build/fuzz/corpus/NAME, and prints one line per target:
#   fuzz NAME executions N seconds S findings F
# Findings (crash-*, leak-*, timeout-*) are left in build/fuzz/findings/NAME.
set -uo pipefail
build=${1:-build/fuzz}
seconds=${2:-600}
jobs=${FUZZ_JOBS:-$(nproc)}
bin="$build/bin"
seeds="$build/seeds"
rm -rf "$seeds"
"$bin/make_fuzz_seeds" "$seeds"
# The captured settings files are real seeds for the section reader.
testdata=${QS_TESTDATA_DIR:-}
if [ -z "$testdata" ]; then
  common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  for candidate in "$PWD/../shared/testdata" "${common%/*}/../shared/testdata"; do
    [ -d "$candidate/ini" ] && testdata=$candidate && break
  done
fi
[ -n "$testdata" ] && cp "$testdata"/ini/*.ini "$seeds/settings/" 2>/dev/null

status=0
for target in "$bin"/fuzz_*; do
  name=${target##*/fuzz_}
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  dict=""
  [ -f "fuzz/$name.dict" ] && dict="-dict=fuzz/$name.dict"
  start=$(date +%s)
  "$target" -fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$findings/" $dict "$corpus" "$seeds/$name" >"$log" 2>&1
  code=$?
  end=$(date +%s)
  # Fork mode prints a running total of executions on its status lines.
  execs=$(grep -oE 'exec/s: [0-9]+|execs: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
  [ -n "$execs" ] || execs=$(grep -oE '#[0-9]+' "$log" | tail -1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz $name executions ${execs:-0} seconds $((end - start)) findings $found"
  if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    tail -40 "$log" >&2
  fi
done
exit $status
