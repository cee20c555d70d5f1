#!/usr/bin/env bash
# The program folder of a build (bin/) holds only what users run, the program's modules and the separator sheets
# they print; benchmark drivers, the demo tool and test helpers build into werkzeuge/.
#   tst_programmordner.sh BUILD_DIR
set -euo pipefail
erwartet="AblavoTIRVO AblavoUpdMgr TrennSeiteBarcode.pdf TrennSeiteText.pdf ablavo_archiv.so ablavo_barcodes.so \
ablavo_pdf.so ablavo_pdfseiten.so ablavo_texterkennung.so ablavo_tiffpdf.so"
gefunden="$(find "$1/bin" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd' ')"
[ "$gefunden" = "$erwartet" ] || { echo "FEHLER: bin/ enthält „$gefunden“, erwartet „$erwartet“" >&2; exit 1; }
