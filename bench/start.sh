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
project=$(bench_median 9 "$build/bin/AblavoTIRVO")
anchor=$(bench_median 9 "$build/werkzeuge/bench_anker_fenster")
bench_report start "$project" "$anchor"
