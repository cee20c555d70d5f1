# bench tippen-*: typing into the assignment form's search fields on the benchmark database. Project: from the text
# change to the filled record list inside the program (the contract and plate searches through Hintergrundsuche on
# its worker connection, the customer search on the calling thread), median of several searches after a warm-up.
# Anchor: isql-fb running the same statement and fetching the same rows, less isql-fb's own start and connect
# (the median of a run of "select 1 from rdb$database"), so both sides measure statement and rows only.
# tippen-erste-*: from the text change to the list holding its first screen of rows (the rest still arriving),
# beside isql-fb running the same statement limited to that many rows ("first N").
# tippen-serie: a 10-character contract number typed at 20 keys/s, from the last key to the list showing that
# text's result, beside the single search of that text.
set -euo pipefail
export LC_ALL=C.UTF-8 # prefix lengths in characters
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
bench_benchdb_bereit "$top"
treiber="$build/werkzeuge/bench_tippen"
sqldatei=$(mktemp)
leerdatei=$(mktemp)
trap 'rm -f "$sqldatei" "$leerdatei"' EXIT
echo 'select 1 from rdb$database;' >"$leerdatei"
laeufe="${ABLAVO_BENCH_LAEUFE:-3}"

isql() { isql-fb -q -ch UTF8 -user SYSDBA -password "$ABLAVO_FB_PASSWORD" "$adresse" -i "$1"; }
anker() { isql "$sqldatei"; }
leer() { isql "$leerdatei"; }
# The statement's own time: isql-fb with it less isql-fb with a bare select, the two taking turns run by run (a
# difference of medians taken apart swung by more than the short statements take); at least 1 ms.
anker_netto() {
  local differenzen=() mit ohne
  for _ in $(seq 1 9); do
    mit=$(bench_laufzeit_ns anker)
    ohne=$(bench_laufzeit_ns leer)
    differenzen+=($(( mit - ohne )))
  done
  bench_median_ns "${differenzen[@]}" | awk '{ printf "%.4f", ($1 < 0.001 ? 0.001 : $1) }'
}

messen() { # [--erste] ART PREFIXE...
  local erste=() name=tippen
  [ "$1" = --erste ] && { erste=(--erste); name=tippen-erste; shift; }
  local art=$1; shift
  for p in "$@"; do
    "$treiber" "$art" "$p" --sql "${erste[@]}" >"$sqldatei"
    project=$("$treiber" "$art" "$p" --laeufe "$laeufe" "${erste[@]}")
    anker >/dev/null # warm the server's cache as the driver's warm-up does
    anchor=$(anker_netto)
    bench_report "$name-$art-${#p}" "$project" "$anchor"
  done
}

messen kunde mü mül mülle
messen vertrag KF KF- KF-44
messen kfz BO BO- BO-AB
messen --erste vertrag KF
messen --erste kfz BO

read -r serie einzel < <("$treiber" serie "${ABLAVO_BENCH_SERIE:-KF-837.157}" --laeufe "$laeufe")
bench_report tippen-serie "$serie" "$einzel"
