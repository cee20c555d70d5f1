# bench start-login: program start to the login dialog on a demo folder, beside a bare Qt program showing one
# dialog. Needs a build with test hooks (the program ends itself when the login dialog shows).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ABLAVO_TEST_ENDE_BEI_ANMELDUNG=1
export ABLAVO_PROGRAMMORDNER="$demo" ABLAVO_REGISTRY_DATEI="$demo/registry.ini" ABLAVO_EINZELINSTANZ="bench-login-$$"
# "nv": the demo folder has no TIRVO database to check.
"$build/bin/AblavoTIRVO" nv >/dev/null 2>&1 || true   # first start creates the settings database and its tables
project=$(bench_median 9 "$build/bin/AblavoTIRVO" nv)
anchor=$(bench_median 9 "$build/werkzeuge/bench_anker_fenster" dialog)
bench_report start-login "$project" "$anchor"
