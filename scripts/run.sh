#!/usr/bin/env bash
# Starts the program from a build folder. Until the window exists, shows what the
# command-line tool makes of a generated sample module.
set -euo pipefail
build=${1:-build/dev}
bin="$build/bin"
if [ -x "$bin/QSPatcher" ]; then
  exec "$bin/QSPatcher"
fi
sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
"$bin/make_sample_module" "$sample/Sample.esp"
"$bin/qspatch" index "$sample/Sample.esp"
