#!/usr/bin/env bash
# Runs a Windows test program under Wine in the private prefix $WINEPREFIX (made on the first run), with an X
# server of its own for the window tests; the prefix's wineserver is ended afterwards.
set -uo pipefail
programm="${1:?Aufruf: $0 PROGRAMM.exe [DATEI…]}"
shift
# Files of this system appear to the program on Wine's drive Z:.
argumente=()
for datei in "$@"; do argumente+=("Z:${datei//\//\\}"); done
: "${WINEPREFIX:?WINEPREFIX fehlt}"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 640x480x24" wine "$programm" "${argumente[@]}"
status=$?
wineserver -k 2>/dev/null || true
exit $status
