#!/usr/bin/env bash
# Separation of a generated 100-page stack (300 dpi lineart, ten barcode sheets) beside a bare libtiff + libzbar
# loop over the same corner crops, and beside zbarimg over those crops; then recognition of a dense A4 page beside
# the tesseract command line, and of an image-only 20-page PDF beside tesseract page after page.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
treiber="$build/werkzeuge/bench_trennen"
[ -x "$treiber" ] || { echo "bench_trennen fehlt: ninja -C $build bench_trennen" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
"$build/werkzeuge/trennblaetter" "$ordner/pdf"
"$treiber" stapel "$ordner/pdf" "$ordner/stapel.tif" >"$ordner/blaetter.txt"
ausgabe=$("$treiber" trennen "$ordner/stapel.tif" <"$ordner/blaetter.txt")
projekt=$(sed -n 1p <<<"$ausgabe")
anker=$("$treiber" anker "$ordner/stapel.tif" 2>/dev/null)
bench_report trennen-100 "$projekt" "$anker"
"$treiber" ecken "$ordner/stapel.tif" "$ordner/ecken"
zbar=$(bench_median 3 zbarimg --quiet -Sdisable -Si25.enable "$ordner"/ecken/*.pgm)
bench_report trennen-100-zbarimg "$zbar" "$anker"
echo "bench trennen-100-treffer: $(sed -n 2p <<<"$ausgabe")"

"$treiber" seite "$ordner/seite.tif"
projekt=$("$treiber" ocr "$ordner/seite.tif" 2>/dev/null)
anker=$(bench_median 3 tesseract "$ordner/seite.tif" stdout -l deu --psm 1)
bench_report ocr-seite "$projekt" "$anker"

mkdir -p "$ordner/pdf20"
"$treiber" pdf20 "$ordner/pdf20"
projekt=$("$treiber" ocrpdf "$ordner/pdf20/bild.pdf" 2>/dev/null)
nacheinander() { for s in "$ordner"/pdf20/seite*.tif; do tesseract "$s" stdout -l deu --psm 1; done; }
anker=$(bench_median 1 nacheinander)
bench_report ocr-pdf-20 "$projekt" "$anker"
