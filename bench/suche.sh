# bench suche-*: the four searches of the assignment form with prefixes of 1, 2, 3 and 5 characters on the
# benchmark database, through TIRVOConn (the rows the list shows first) beside isql-fb running the same statement
# with the same row count.
# The benchmark database is made once by scripts/tirvo-benchdb (ABLAVO_FB_TIRVO_BENCH_DB names an existing one).
set -euo pipefail
export LC_ALL=C.UTF-8 # prefix lengths in characters
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
bench_benchdb_bereit "$top"
qt="$build/werkzeuge/bench_suche_qt"
sqldatei=$(mktemp)
trap 'rm -f "$sqldatei"' EXIT
laeufe="${ABLAVO_BENCH_LAEUFE:-5}"

anker() { isql-fb -q -ch UTF8 -user SYSDBA -password "$ABLAVO_FB_PASSWORD" "$adresse" -i "$sqldatei"; }

messen() { # ART NAME PREFIXE...
  local art=$1 name=$2; shift 2
  for p in "$@"; do
    "$qt" "$art" "$p" --sql >"$sqldatei"
    "$qt" "$art" "$p" >/dev/null # warm the server's cache for both sides
    project=$(bench_median "$laeufe" "$qt" "$art" "$p")
    anchor=$(bench_median "$laeufe" anker)
    bench_report "suche-$name-${#p}" "$project" "$anchor"
  done
}

messen kunde kunde m mü mül mülle
messen vertrag vertrag K KF KF- KF-44
messen kfz kfz B BO BO- BO-AB
messen gesellschaft gesellschaft n no nor nords
