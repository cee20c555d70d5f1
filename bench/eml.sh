# bench eml-lesen-1000: 1,000 mails (text, HTML, an inline picture, a 60 KB PDF) shown by the viewer's logic beside a
# bare GMime loop that parses them and decodes every part into a null stream.
# bench eml-gross-50mb: a 50 MB attachment decoded into a file beside base64 -d of the same part; peak_mb is the
# project side's peak resident size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
werkzeug="$build/werkzeuge/bench_eml"

"$werkzeug" erzeugen "$arbeit/post" 1000
# Each run gets a temporary folder of its own, all removed at the end: thousands of files deleted just before the
# next run make the file system search longer for free inodes, which would be measured as the viewer's time. The
# two sides take turns, as in the other mail benchmarks, so that a change in the machine's load meets both alike.
pl=(); al=()
for lauf in 1 2 3 4 5; do
  t0=$(date +%s%N)
  "$werkzeug" ansicht "$arbeit/post" "$arbeit/tmp$lauf"
  t1=$(date +%s%N)
  "$werkzeug" roh "$arbeit/post"
  t2=$(date +%s%N)
  pl+=($(( t1 - t0 ))); al+=($(( t2 - t1 )))
done
bench_report eml-lesen-1000 "$(bench_median_ns "${pl[@]}")" "$(bench_median_ns "${al[@]}")"

"$werkzeug" gross "$arbeit/gross.eml" 50
peak=0; pz=(); az=()
for _ in 1 2 3 4 5; do
  rm -f "$arbeit/anlage.pdf" "$arbeit/anker.pdf"
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$arbeit/rss" "$werkzeug" anlage "$arbeit/gross.eml" "$arbeit/anlage.pdf"
  t1=$(date +%s%N)
  pz+=($(( t1 - t0 )))
  kb=$(tail -n1 "$arbeit/rss"); [ "$kb" -gt "$peak" ] && peak=$kb
  t0=$(date +%s%N)
  base64 -d "$arbeit/gross.eml.b64" > "$arbeit/anker.pdf"
  t1=$(date +%s%N)
  az+=($(( t1 - t0 )))
done
cmp -s "$arbeit/anlage.pdf" "$arbeit/anker.pdf" || { echo "bench eml-gross-50mb: Anlage weicht ab" >&2; exit 1; }
bench_report eml-gross-50mb "$(bench_median_ns "${pz[@]}")" "$(bench_median_ns "${az[@]}")" "$(bench_mb "$peak")"
