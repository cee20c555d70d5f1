#!/usr/bin/env bash
# Scan jobs: a 100-page bilevel 300 dpi G4 TIFF to PDF beside tiff2pdf (time, and the PDF's size beside the
# TIFF's); 500 thumbnails beside a bare libtiff loop decoding the same pages; 100 pages from the SANE test device
# beside scanimage with the same options.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
treiber="$build/werkzeuge/bench_scan"
[ -x "$treiber" ] || { echo "bench_scan fehlt: ninja -C $build bench_scan" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
tif="$ordner/g4-100.tif"
"$treiber" erzeugen "$tif" 100
projekt=$("$treiber" pdf "$tif" "$ordner/projekt.pdf" 2>/dev/null)
anker=$(bench_median 5 tiff2pdf -o "$ordner/anker.pdf" "$tif")
bench_report tiff-pdf-100 "$projekt" "$anker"
"$treiber" pdf "$tif" "$ordner/projekt.pdf" >/dev/null 2>&1
mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.4f", b / 1048576 }'; }
bench_report tiff-pdf-100-groesse "$(mb "$ordner/projekt.pdf")" "$(mb "$tif")"

tif500="$ordner/g4-500.tif"
"$treiber" erzeugen "$tif500" 500
projekt=$(bench_median 3 "$treiber" thumbs "$tif500")
anker=$(bench_median 3 "$treiber" dekodieren "$tif500")
spitze=$("$treiber" thumbs "$tif500" 2>&1 | sed -n 's/peak_mb=//p')
bench_report thumbs-500 "$projekt" "$anker" "$spitze"

sane="$ordner/sane"
mkdir -p "$sane"
echo test >"$sane/dll.conf"
printf 'number_of_devices 1\ngeometry_min 0.0\ngeometry_max 300.0\ngeometry_quant 1.0\n' >"$sane/test.conf"
export SANE_CONFIG_DIR="$sane"
projekt=$(bench_median 3 "$treiber" scan "$ordner/stapel.tif" 100)
anker=$(bench_median 3 scanimage -d test --mode Gray --depth 1 --resolution 300 --source Flatbed \
  --test-picture Grid -x 210 -y 297 --batch="$ordner/anker%d.pnm" --batch-count=100 --format=pnm)
bench_report scan-100 "$projekt" "$anker"
