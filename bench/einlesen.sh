# bench einlesen-50k: DateienEinlesen with subdirectories over 50,000 PDFs in a nested tree (50 folders of 10
# subfolders of 100 files, with a few other files and a dot folder that is skipped), beside find over the same tree.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
baum=$(mktemp -d)
trap 'rm -rf "$baum"' EXIT
for a in $(seq 1 50); do
  for b in $(seq 1 10); do
    d="$baum/Kunde $a/Jahr $b"
    mkdir -p "$d"
    (cd "$d" && touch $(seq -f "Beleg_%03g.pdf" 1 100) Notiz.txt Scan.tif)
  done
done
mkdir -p "$baum/.versteckt" && touch "$baum/.versteckt/nicht.pdf"
n=$("$build/werkzeuge/bench_einlesen" "$baum" | cut -d' ' -f1)
[ "$n" -eq 50000 ] || { echo "einlesen-50k: $n files listed instead of 50000" >&2; exit 1; }
find "$baum" -iname '*.pdf' >/dev/null   # warm the directory cache for both sides
# The program is running when a folder is read in: its side is the intake as the driver times it.
p=()
for _ in 1 2 3 4 5; do p+=($("$build/werkzeuge/bench_einlesen" "$baum" | cut -d' ' -f2)); done
project=$(printf '%s\n' "${p[@]}" | sort -n | sed -n 3p)
anchor=$(bench_median 5 find "$baum" -iname '*.pdf')
bench_report einlesen-50k "$project" "$anchor"
