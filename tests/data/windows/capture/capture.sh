#!/bin/sh
# Captures lstrcmpA's answers under Wine, in the user locale of each edition's code page, into
# the folder above: 1252 en-US, 1251 ru-RU, 1250 pl-PL. Needs wine and the MinGW compiler.
#
# Wine takes its user locale (and with it the ANSI code page) from the host's locale, LC_ALL or
# LANG, at every start; a value written to HKCU\Control Panel\International\Locale is
# overwritten. A host locale can be made without touching the system: localedef into a
# folder, which LOCPATH names.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=$(dirname "$here")
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -w 2>/dev/null; rm -rf "$work"' EXIT
x86_64-w64-mingw32-gcc -O2 -Wall "$here/lstrcmpa_capture.c" -o "$work/capture.exe"
mkdir "$work/locales"
localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8"
localedef -i pl_PL -f UTF-8 "$work/locales/pl_PL.UTF-8"
localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LOCPATH="$work/locales"
for pair in "1252 en_US" "1251 ru_RU" "1250 pl_PL"; do
  set -- $pair
  cp=$1
  lc=$2
  ask() { LC_ALL=$lc.UTF-8 LANG=$lc.UTF-8 wine "$work/capture.exe" "$1"; }
  ask bytes </dev/null >"$data/lstrcmpa-bytes-$cp.txt"
  ask keys </dev/null >"$data/sortkeys-$cp.txt"
  python3 "$here/make_inputs.py" pairs "$cp" | ask pairs >"$data/lstrcmpa-pairs-$cp.tsv"
  python3 "$here/make_inputs.py" list "$cp" >"$data/lstrcmpa-list-$cp.txt"
  ask sort <"$data/lstrcmpa-list-$cp.txt" >"$data/lstrcmpa-sorted-$cp.txt"
done
