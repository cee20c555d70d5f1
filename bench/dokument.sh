# bench dokument-oeffnen-20mb: a 20 MB PDF stored zlib-packed in the benchmark database, clicked in the TIRVO
# document view until its first page is rendered, beside a bare program that fetches the same blob with plain Qt
# SQL and inflates it with zlib into a file. peak_mb is the view's peak resident size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
bench_benchdb_bereit "$here/.."
"$build/werkzeuge/tirvo_dokumentblob" schreiben "$ABLAVO_FB_TIRVO_BENCH_DB" BENCH20MB 20 1 >/dev/null

werkzeug="$build/werkzeuge/bench_dokument"
pz=(); az=(); peak=0
for _ in 1 2 3 4 5; do
  aus=$("$werkzeug" anzeige BENCH20MB)
  pz+=("$(sed -n 1p <<<"$aus")")
  mb=$(sed -n 's/^peak_mb //p' <<<"$aus"); [ "$mb" -gt "$peak" ] && peak=$mb
  az+=("$("$werkzeug" anker BENCH20MB | sed -n 1p)")
done
bench_report dokument-oeffnen-20mb "$(bench_median_werte "${pz[@]}")" "$(bench_median_werte "${az[@]}")" "$peak"
