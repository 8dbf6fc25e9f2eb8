#!/bin/bash
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in a private prefix,
# which is made once, on first use, without the installers for .NET and the HTML engine.
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Tests run in parallel: one of them makes the prefix while the others wait.
mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver --wait
  fi
) 9>"$WINEPREFIX/.made"
exec wine "$@"
