# bench uebergabe-1000: hand-over of 1,000 PDFs of 1 MB (copy + side file, each flushed to disk before its final
# name appears) into an empty inbox, beside cp of the same files into an empty folder. A second line sets the same
# figure beside a copy that is as durable (each file flushed before the next, as `dd conv=fsync` does).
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
quellen=("$arbeit"/quellen/*.pdf)

# lauf ZIEL CMD...: empty ZIEL, then the wall time of CMD in nanoseconds.
lauf() {
  local ziel=$1; shift
  rm -rf "$ziel"; mkdir "$ziel"; sync
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] / 1e9 }'; }

dauerhaft_kopieren() {
  local q
  for q in "$@"; do dd if="$q" of="$arbeit/dauerhaft/${q##*/}" bs=1M conv=fsync status=none; done
}

p=(); a=(); d=()
for _ in 1 2 3; do
  p+=($(lauf "$arbeit/inbox" "$build/werkzeuge/ablavo_uebergabe" uebergeben "$arbeit/inbox" "${quellen[@]}"))
  a+=($(lauf "$arbeit/kopie" cp "${quellen[@]}" "$arbeit/kopie/"))
  d+=($(lauf "$arbeit/dauerhaft" dauerhaft_kopieren "${quellen[@]}"))
done
[ "$(ls "$arbeit/inbox" | wc -l)" -eq 2000 ] || { echo "uebergabe-1000: inbox incomplete" >&2; exit 1; }
bench_report uebergabe-1000 "$(median "${p[@]}")" "$(median "${a[@]}")"
bench_report uebergabe-1000-dauerhaft "$(median "${p[@]}")" "$(median "${d[@]}")"
