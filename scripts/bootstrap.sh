#!/usr/bin/env bash
# Installs with apt-get what building, testing and running need, and only what is missing.
# Usage: scripts/bootstrap.sh [core|ui|style|fuzz|windows|bench|dist]...   (default: core ui)
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(core ui)

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    core) packages+=(g++ cmake ninja-build make googletest libgtest-dev libgmock-dev help2man) ;;
    style) packages+=(clang-format clang-tidy) ;;
    # Qt's offscreen and X11 platform plugins come with libqt6gui6; the fonts are the
    # ones the window and its offscreen screenshot use (Liberation Sans and its Narrow face).
    # Xvfb, openbox, xdotool and xrandr give the window tests that need a desktop a display.
    ui) packages+=(qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
                   fontconfig fonts-dejavu-core fonts-liberation xvfb xauth openbox xdotool
                   x11-xserver-utils) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    # The window manager for the window bench on Xvfb, esmtool (openmw-cs), which
    # bench_cli compares qspatch index with, and the makers of its XFS and btrfs.
    bench) packages+=(openbox openmw-cs xfsprogs btrfs-progs) ;;
    # Xvfb and Wine's own fonts for the window tests under Wine.
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xauth) ;;
    # make dist's checkers of the .deb, its metainfo, desktop entry and MIME types, and
    # the MinGW strip for the zip's programs.
    dist) packages+=(dpkg-dev lintian appstream desktop-file-utils shared-mime-info
                     binutils-mingw-w64-x86-64) ;;
    *) echo "bootstrap: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
