# bench sql-1m: "select * from KUNDE order by VN_STR" (1M rows) in "SQL Direkt", from "Öffnen" to the grid painted
# with its first screen of rows, beside isql-fb to its first row line, less isql-fb's own start and connect (the
# median of "select 1 from rdb$database"). The sort weighs alike on both sides. peak_mb: the program side after
# the whole fetch.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
bench_benchdb_bereit "$top"
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
laeufe="${ABLAVO_BENCH_LAEUFE:-3}"
sql="select * from KUNDE order by VN_STR"
echo "$sql;" >"$arbeit/befehl.sql"
echo 'select 1 from rdb$database;' >"$arbeit/leer.sql"

isql() { isql-fb -q -ch UTF8 -user SYSDBA -password "$ABLAVO_FB_PASSWORD" "$adresse" -i "$1"; }
# Up to the first row line: isql prints a blank line, the column names and a rule before it.
erste_zeile() { isql "$arbeit/befehl.sql" | head -n 4 >/dev/null || true; }
leer() { isql "$arbeit/leer.sql"; }

export QT_QPA_PLATFORM=offscreen
p=(); peak=0
for _ in $(seq 1 "$laeufe"); do
  rm -rf "$arbeit/programm"; mkdir -p "$arbeit/programm"
  /usr/bin/time -f %M -o "$arbeit/rss" "$build/werkzeuge/bench_sqldirekt" "$arbeit/programm" "$sql" >"$arbeit/zeit"
  p+=("$(cat "$arbeit/zeit")")
  kb=$(tail -n1 "$arbeit/rss"); [ "$kb" -gt "$peak" ] && peak=$kb
done
project=$(printf '%s\n' "${p[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }')
start=$(bench_median "$laeufe" leer)
brutto=$(bench_median "$laeufe" erste_zeile)
anchor=$(awk -v b="$brutto" -v s="$start" 'BEGIN { n = b - s; printf "%.4f", (n < 0.001 ? 0.001 : n) }')
bench_report sql-1m "$project" "$anchor" "$(bench_mb "$peak")"
