# bench update-50mb: a signed 50 MB update fetched from a local HTTP server, checked, unpacked and swapped in, beside
# curl + unzip of the same archive; peak_mb is the program side's peak resident size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
top="$(cd "$here/.." && pwd)"
build="${ABLAVO_BUILD:?}"
arbeit=$(mktemp -d)
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$arbeit"' EXIT

mkdir -p "$arbeit/web" "$arbeit/programm" "$arbeit/anker"
head -c 52428800 /dev/urandom > "$arbeit/AblavoTIRVOu.dat"
(cd "$arbeit" && zip -q -j web/update.zip AblavoTIRVOu.dat)
groesse=$(stat -c %s "$arbeit/web/update.zip")
sha=$(sha256sum "$arbeit/web/update.zip" | cut -d' ' -f1)
printf 'Produkt=AblavoTIRVO\nVersion=03.711\nDatei=update.zip\nZiel=<PROGRAMMPFAD>\\\nGroesse=%s\nSHA256=%s\n' \
  "$groesse" "$sha" > "$arbeit/erklaerung"
{ openssl pkeyutl -sign -rawin -inkey "$top/tests/fixtures/update/test-privat.pem" -in "$arbeit/erklaerung" | base64 -w0
  echo; cat "$arbeit/erklaerung"; } > "$arbeit/web/update.zip.sig"

port=$(( 20000 + RANDOM % 40000 ))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$arbeit/web" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
url="http://127.0.0.1:$port/update.zip"

p=(); a=(); peak=0
for _ in 1 2 3 4 5; do
  printf 'alt' > "$arbeit/programm/AblavoTIRVO"
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$arbeit/rss" "$build/werkzeuge/bench_update" "$arbeit/programm" "$url" update.zip 03.711
  t1=$(date +%s%N)
  p+=($(( t1 - t0 )))
  kb=$(tail -n1 "$arbeit/rss"); [ "$kb" -gt "$peak" ] && peak=$kb
  cmp -s "$arbeit/programm/AblavoTIRVO" "$arbeit/AblavoTIRVOu.dat" || { echo "bench update-50mb: falsches Ergebnis" >&2; exit 1; }
  rm -rf "$arbeit/anker"/*
  t0=$(date +%s%N)
  curl -s -o "$arbeit/anker/update.zip" "$url" && unzip -o -q "$arbeit/anker/update.zip" -d "$arbeit/anker"
  t1=$(date +%s%N)
  a+=($(( t1 - t0 )))
done
bench_report update-50mb "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")" "$(bench_mb "$peak")"
