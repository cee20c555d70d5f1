# bench umschlag-100mb: XML envelope of a 100 MB file (Base64 streamed through, written under a temporary name,
# flushed, renamed) beside base64 -w0 of the same file; peak_mb is the envelope writer's peak resident size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
arbeit=$(mktemp -d)
trap 'rm -rf "$arbeit"' EXIT
head -c 104857600 /dev/urandom > "$arbeit/gross.pdf"
mkdir "$arbeit/TIRVOXML"

p=(); a=(); peak=0
for _ in 1 2 3 4 5; do
  rm -f "$arbeit"/TIRVOXML/*.xml "$arbeit/b64"; sync
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$arbeit/rss" "$build/werkzeuge/ablavo_uebergabe" umschlag "$arbeit/TIRVOXML" Beleg "$arbeit/gross.pdf"
  t1=$(date +%s%N)
  p+=($(( t1 - t0 )))
  kb=$(tail -n1 "$arbeit/rss"); [ "$kb" -gt "$peak" ] && peak=$kb
  sync
  t0=$(date +%s%N)
  base64 -w0 "$arbeit/gross.pdf" > "$arbeit/b64"
  t1=$(date +%s%N)
  a+=($(( t1 - t0 )))
done
bench_report umschlag-100mb "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")" "$(bench_mb "$peak")"
