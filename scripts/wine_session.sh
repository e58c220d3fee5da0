# Sourced by the scripts that run Windows programs under Wine: a private prefix made in a
# temporary folder and removed at exit (the user's own prefix is never touched), one Wine
# server, and a display for window programs.
# Usage: source scripts/wine_session.sh; start_wine_session WINDOWS_BUILD_DIR

xvfb_pid=""
stop_wine_session() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

start_wine_session() {
  local build=$1
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qs-wine.XXXXXX")
  export WINEPREFIX
  export WINEARCH=win64
  # Quiet, but for the loader's errors: a program that cannot load a library ends with
  # 0xC0000135 and, without them, no word of why.
  export WINEDEBUG=-all,err+module
  # No Mono or Gecko installers, and no menu entries or file associations in the user's desktop.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # lstrcmpA and the code page follow the user locale: en-US, code page 1252 (a test checks it).
  # Characters are taken from C.UTF-8, which every Debian has: with a host locale that is not
  # installed Wine would read arguments and names from the host as ASCII.
  unset LC_ALL
  export LANG=en_US.UTF-8 LC_CTYPE=C.UTF-8
  trap stop_wine_session EXIT

  # The window programs' display: one Xvfb, no window manager. Wine draws the captions itself
  # when its windows are not decorated by one.
  local display_file="$WINEPREFIX/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$display_file")"
  export DISPLAY
  # One server for the whole run, so that each program starts in a fraction of a second. Wine's
  # own services start with the boot, under this server, writing nowhere: started by a test
  # instead, they would hold its output open and ctest would wait for them.
  wineserver -p
  wine wineboot --init >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  # A program that crashes ends with Wine's one-line report. Wine's own debugger, started for it
  # by default, waits forever here and leaves the program hanging at no CPU.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
    /t REG_SZ /d 'cmd.exe /c exit' /f >/dev/null 2>&1
  # Debian's wineboot leaves the Fonts folder empty; without Wine's own faces the system's
  # fall back to others and the caption's close box draws as a letter.
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  # A window program kept running: without one for some seconds, the next takes ~10 s to start.
  wine "$build/bin/qs_hold_desktop.exe" >/dev/null 2>&1 &
}
