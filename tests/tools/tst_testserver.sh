#!/usr/bin/env bash
# The test server is private: starting and stopping one leaves every other Firebird server running with its
# password, and leaves the machine's own Firebird files as they were.
set -uo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
skript="$top/scripts/firebird-server"
arbeit="$(mktemp -d)"
bestanden=0 fehler=0
pruefe() { if eval "$2"; then bestanden=$((bestanden + 1)); else echo "FEHLER: $1" >&2; fehler=$((fehler + 1)); fi; }
aufraeumen() { ABLAVO_FB_STATE="$arbeit/andere" "$skript" stop; ABLAVO_FB_STATE="$arbeit/privat" "$skript" stop; rm -rf "$arbeit"; }
trap aufraeumen EXIT

dateien() {
  for f in /var/lib/firebird/3.0/system/security3.fdb /etc/firebird/3.0/firebird.conf /etc/firebird/3.0/databases.conf; do
    [ -r "$f" ] && sha256sum "$f"
  done
}
# The machine's own servers: those not started with a private root folder (tests start and stop theirs
# meanwhile; a process gone or not readable for this user is passed over).
server() {
  local pid umgebung
  for pid in $(pgrep -x firebird; pgrep -x fbguard); do
    umgebung=$( { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null) || continue
    grep -q '^FIREBIRD=' <<<"$umgebung" || echo "$pid"
  done | sort
}
port_von() { (source "$1/env"; echo "$ABLAVO_FB_PORT"); }

# Stands in for a server someone else runs on this machine: its own password, its own port.
ABLAVO_FB_STATE="$arbeit/andere" ABLAVO_FB_PASSWORD="fremd-$$" "$skript" start
andere_pid=$(cat "$arbeit/andere/firebird.pid")
dateien_vorher="$(dateien)"
server_vorher="$(server)"

ABLAVO_FB_STATE="$arbeit/privat" ABLAVO_FB_PASSWORD="test-$$" "$skript" start
privat_port=$(port_von "$arbeit/privat")
pruefe "eigener Port" '[ "$privat_port" != "$(port_von "$arbeit/andere")" ] && [ "$privat_port" != 3050 ]'
pruefe "Testserver nimmt sein Kennwort an" \
  'echo "create database '"'"'localhost/$privat_port:$arbeit/privat/daten/t.fdb'"'"'; quit;" | isql-fb -q -user SYSDBA -password "test-$$" >/dev/null 2>&1'
ABLAVO_FB_STATE="$arbeit/privat" "$skript" stop
pruefe "Testserver ist beendet" '! (exec 3<>"/dev/tcp/127.0.0.1/$privat_port") 2>/dev/null'

pruefe "der andere Server läuft weiter" 'kill -0 "$andere_pid" 2>/dev/null'
pruefe "der andere Server behält sein Kennwort" \
  'echo "create database '"'"'localhost/$(port_von "$arbeit/andere"):$arbeit/andere/daten/t.fdb'"'"'; quit;" | isql-fb -q -user SYSDBA -password "fremd-$$" >/dev/null 2>&1'
pruefe "Dateien der Maschine unverändert" '[ "$dateien_vorher" = "$(dateien)" ]'
pruefe "die Server der Maschine laufen noch" '[ -z "$(comm -23 <(echo "$server_vorher") <(server))" ]'

echo "$bestanden passed, $fehler failed"
[ "$fehler" -eq 0 ]
