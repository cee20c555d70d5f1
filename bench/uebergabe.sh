# bench uebergabe-1000: hand-over of 1,000 PDFs of 1 MB (copy + side file, each flushed to disk before its final
# name appears) into an empty inbox, beside the physical limit of that durable work: a bare C++ loop that copies
# each file in the kernel, flushes it, writes and flushes a small side file and renames both. A second line sets
# the same figure beside cp of the same files into an empty folder (no flush at all), for reference.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
mkdir "$arbeit/quellen"
for i in $(seq 1 1000); do
  head -c 1048576 /dev/urandom > "$arbeit/quellen/Beleg_$i.pdf"
done
# Finished documents: a hand-over waits for a source changed within the last seconds (still being written).
touch -d '-1 hour' "$arbeit"/quellen/*.pdf
quellen=("$arbeit"/quellen/*.pdf)

# lauf ZIEL CMD...: empty ZIEL, then the wall time of CMD in nanoseconds.
lauf() {
  local ziel=$1; shift
  rm -rf "$ziel"; mkdir "$ziel"; sync
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}

p=(); a=(); c=()
for _ in 1 2 3; do
  p+=($(lauf "$arbeit/inbox" "$build/werkzeuge/ablavo_uebergabe" uebergeben "$arbeit/inbox" "${quellen[@]}"))
  a+=($(lauf "$arbeit/anker" "$build/werkzeuge/bench_uebergabe_anker" "$arbeit/anker" "${quellen[@]}"))
  c+=($(lauf "$arbeit/kopie" cp "${quellen[@]}" "$arbeit/kopie/"))
done
[ "$(ls "$arbeit/inbox" | wc -l)" -eq 2000 ] || { echo "uebergabe-1000: inbox incomplete" >&2; exit 1; }
[ "$(ls "$arbeit/anker" | wc -l)" -eq 2000 ] || { echo "uebergabe-1000: anchor incomplete" >&2; exit 1; }
bench_report uebergabe-1000 "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")"
bench_report uebergabe-1000-cp "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${c[@]}")"
