#!/usr/bin/env bash
# Record proposals from a document's text on the benchmark database: a 500-page PDF with 200 planted contract
# numbers beside Qt PDF's extraction of its text (seconds), one page beside the plate search of that page
# (milliseconds), and how often the learned document type is right.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
bench_benchdb_bereit "$top"
treiber="$build/werkzeuge/bench_vorschlag"
[ -x "$treiber" ] || { echo "bench_vorschlag fehlt: ninja -C $build bench_vorschlag" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
pdf="$ordner/vorschlag-500.pdf"
"$treiber" erzeugen "$pdf" 500 2>/dev/null

wert() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
zeile=$("$treiber" dokument "$pdf" 3 2>/dev/null)
echo "# $zeile"
bench_report vorschlag-500s "$(wert projekt "$zeile")" "$(wert anker "$zeile")"
zeile=$("$treiber" seite "$pdf" 21 2>/dev/null)
bench_report vorschlag-seite "$(wert projekt "$zeile")" "$(wert anker "$zeile")"
echo "bench vorschlag-doktyp: $("$treiber" doktyp 2>/dev/null)"
