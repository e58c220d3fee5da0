#!/usr/bin/env bash
# Runs a window test on an X server of its own (Xvfb, on a free display number) under a
# real window manager (openbox), so the window gets the events a desktop gives it.
# Usage: on_display.sh [--two-monitors] PROGRAM [ARGS...]. With --two-monitors the screen
# is two monitors side by side, A at scale 1 and B at scale 2 (QT_SCREEN_SCALE_FACTORS).
# Exits 77 (skipped) when Xvfb, openbox, xdotool (or, for two monitors, xrandr) is missing
# here; the bootstrap's ui group installs them.
set -euo pipefail

monitors=1
tools=(Xvfb openbox xdotool)
if [ "${1:-}" = --two-monitors ]; then
  monitors=2
  tools+=(xrandr)
  shift
fi
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "on_display: $tool is not installed, no display can be made" >&2
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks the first free display and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 "$((1024 * monitors))x768x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "on_display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

# The window manager's own settings, not the user's.
HOME="$work" XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xdotool get_num_desktops >/dev/null 2>&1 && break
  sleep 0.1
done
if ! xdotool get_num_desktops >/dev/null 2>&1; then
  echo "on_display: openbox did not start on $DISPLAY" >&2
  cat "$work/openbox.log" >&2
  # Whether the server went away under it, or never took connections.
  kill -0 "${pids[0]}" 2>/dev/null || echo "on_display: Xvfb has ended" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

if [ "$monitors" = 2 ]; then
  xrandr --setmonitor A 1024/270x768/203+0+0 none >/dev/null
  xrandr --setmonitor B 1024/270x768/203+1024+0 none >/dev/null
  export QT_SCREEN_SCALE_FACTORS="A=1;B=2"
fi

QT_QPA_PLATFORM=xcb "$@"
