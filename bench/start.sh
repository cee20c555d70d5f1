# bench start: program start to its first shown window on a demo folder, beside a bare Qt program showing one window.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ABLAVO_BEENDEN_NACH_ANZEIGE=1
export ABLAVO_PROGRAMMORDNER="$demo" ABLAVO_REGISTRY_DATEI="$demo/registry.ini"
# No update server: the figure is the program's own, not the network's.
printf '[General]\nUpdateCheckURL=\n' >"$demo/registry.ini"
"$build/bin/AblavoTIRVO" >/dev/null 2>&1 || true   # first start creates the settings database
# The program and its anchor take turns, so that both meet the machine in the same state.
projekt_ns=(); anker_ns=()
for _ in $(seq 1 9); do
  projekt_ns+=("$(bench_laufzeit_ns "$build/bin/AblavoTIRVO")")
  anker_ns+=("$(bench_laufzeit_ns "$build/werkzeuge/bench_anker_fenster")")
done
project=$(bench_median_ns "${projekt_ns[@]}")
anchor=$(bench_median_ns "${anker_ns[@]}")
bench_report start "$project" "$anchor"
