#!/usr/bin/env bash
# Sourced by the scripts that run Windows programs: a private, quiet Wine prefix
# inside the build folder, a headless X display and a persistent wineserver, all
# ended again by lx_wine_stop (by their own process ids).
# Needs: $LX_BUILD (the build folder).

lx_wine_start() {
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX="$LX_BUILD/wineprefix"
  export LC_ALL=C.UTF-8
  unset WINEARCH

  # A display for the tests that make windows.
  local n
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    LX_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$LX_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$LX_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
      break
    fi
    LX_XVFB_PID=""
  done
  [ -n "${DISPLAY:-}" ] || { echo "no X display could be started" >&2; return 1; }

  if [ ! -f "$WINEPREFIX/.lx-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -u </dev/null >/dev/null 2>&1 || true
    # A crashing test must fail, not wait on a crash dialog or pass.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d '1' /f </dev/null >/dev/null 2>&1
    # Unmanaged windows: destroying a top-level window is instant without a window manager.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.lx-ready"
  fi

  # A persistent server makes each test process start in a few milliseconds; it is
  # primed first so that Wine's own processes do not hold the tests' output pipes.
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1 || true
  LX_WINESERVER_STARTED=1
}

lx_wine_stop() {
  if [ -n "${LX_WINESERVER_STARTED:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    LX_WINESERVER_STARTED=""
  fi
  if [ -n "${LX_XVFB_PID:-}" ]; then
    kill "$LX_XVFB_PID" 2>/dev/null || true
    wait "$LX_XVFB_PID" 2>/dev/null || true
    LX_XVFB_PID=""
  fi
}
