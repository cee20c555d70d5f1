# bench start-login: program start to the login dialog on the demo program folder (settings database and embedded
# TIRVO demo database, connection check included), beside a bare Qt program that opens the same two databases and
# then shows one dialog. start-login-nackt: the same start beside a bare Qt program showing one dialog only.
# Needs a build with test hooks (the program ends itself when the login dialog shows).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
ABLAVO_BUILD="$build" "$top/scripts/demo-data" "$demo" >/dev/null
# shellcheck disable=SC1091
source "$demo/env"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ABLAVO_TEST_ENDE_BEI_ANMELDUNG=1
export ABLAVO_PROGRAMMORDNER="$demo" ABLAVO_REGISTRY_DATEI="$demo/registry.ini" ABLAVO_EINZELINSTANZ="bench-login-$$"
# No update server: the figure is the program's own, not the network's.
sed -i 's/^\[General\]$/[General]\nUpdateCheckURL=/' "$demo/registry.ini"
"$build/bin/AblavoTIRVO" >/dev/null 2>&1 || true   # first start: the automatic assignment row, file caches
"$build/werkzeuge/bench_anker_fenster" datenbanken "$demo" >/dev/null || { echo "bench start-login: Anker kann die Demo-Datenbanken nicht öffnen" >&2; exit 1; }
# The program and its anchors take turns, so that all of them meet the machine in the same state.
projekt_ns=(); anker_ns=(); nackt_ns=()
for _ in $(seq 1 9); do
  projekt_ns+=("$(bench_laufzeit_ns "$build/bin/AblavoTIRVO")")
  anker_ns+=("$(bench_laufzeit_ns "$build/werkzeuge/bench_anker_fenster" datenbanken "$demo")")
  nackt_ns+=("$(bench_laufzeit_ns "$build/werkzeuge/bench_anker_fenster" dialog)")
done
project=$(bench_median_ns "${projekt_ns[@]}")
anchor=$(bench_median_ns "${anker_ns[@]}")
nackt=$(bench_median_ns "${nackt_ns[@]}")
bench_report start-login "$project" "$anchor"
bench_report start-login-nackt "$project" "$nackt"
