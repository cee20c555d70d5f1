#!/usr/bin/env bash
# Plate and date search over the text of a 500-page PDF, beside Qt PDF's extraction of that text (same run);
# pdftotext's time on the same file for reference.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
treiber="$build/werkzeuge/bench_volltext"
[ -x "$treiber" ] || { echo "bench_volltext fehlt: ninja -C $build bench_volltext" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
pdf="$ordner/volltext-500.pdf"
"$treiber" erzeugen "$pdf" 500 2>/dev/null

zeile=$("$treiber" messen "$pdf" 5 2>/dev/null)
suche=$(sed -n 's/.*suche=\([0-9.]*\).*/\1/p' <<<"$zeile")
extraktion=$(sed -n 's/.*extraktion=\([0-9.]*\).*/\1/p' <<<"$zeile")
echo "# $zeile"
if command -v pdftotext >/dev/null; then
  echo "# pdftotext: $(bench_median 5 pdftotext "$pdf" "$ordner/text.txt") s"
fi
bench_report volltext-500s "$suche" "$extraktion"
