# bench abruf-500: 500 messages of 100 KB fetched from the local IMAP test server into the fetch folder (UIDs booked
# in the settings database, files written safely), beside curl fetching the same 500 messages by UID into files
# over one connection.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
werkzeug="$build/werkzeuge/ablavo_abruf"
arbeit=$(mktemp -d)
bench_mailserver "$top" "$arbeit"

# The mailbox, delivered as a mail server does (owned by the mailbox's owner).
postfach="$ABLAVO_MAIL_POSTFACH"
besitzer=$(stat -c %u:%g "$(dirname "$postfach")")
rm -rf "$postfach"
mkdir -p "$postfach/new" "$postfach/cur" "$postfach/tmp"
for i in $(seq 1 500); do
  {
    printf 'Date: Mon, 21 Dec 2026 10:00:00 +0000\r\nFrom: Kunde %d <kunde%d@kunde.example>\r\n' "$i" "$i"
    printf 'Subject: Dokument %d\r\nMessage-ID: <abruf%d@kunde.example>\r\n\r\n' "$i" "$i"
    head -c 75000 /dev/urandom | base64 -w 76 | sed 's/$/\r/'
  } > "$postfach/new/$i.M$i.bench"
done
chown -R "$besitzer" "$postfach"
url="imap://localhost:$ABLAVO_IMAP_PORT"
login="$ABLAVO_MAIL_BENUTZER:$ABLAVO_MAIL_PASSWORT"
# Dovecot gives the UIDs when it first sees the mailbox.
curl -sS --user "$login" "$url/INBOX" -X 'UID SEARCH ALL' >/dev/null

abrufen() {
  ABLAVO_PROGRAMMORDNER="$arbeit/programm" ABLAVO_REGISTRY_DATEI="$arbeit/registry.ini" \
    "$werkzeug" "$ABLAVO_IMAP_PORT" "$arbeit/abruf" "$1" >/dev/null
}
# Untimed: the settings database is created, as it exists where the program runs, and the server has read every
# message once. Each timed run books under an account of its own, so it fetches the whole mailbox again.
mkdir -p "$arbeit/programm" "$arbeit/abruf"
abrufen vorlauf
p=(); a=()
for lauf in 1 2 3 4 5; do
  rm -rf "$arbeit/abruf" "$arbeit/anker"
  mkdir -p "$arbeit/abruf" "$arbeit/anker"
  t0=$(date +%s%N)
  abrufen "lauf$lauf"
  t1=$(date +%s%N)
  p+=($(( t1 - t0 )))
  [ "$(find "$arbeit/abruf" -name '*.eml' | wc -l)" -eq 500 ] || { echo "abruf-500: nicht alle Mails abgerufen" >&2; exit 1; }
  t0=$(date +%s%N)
  curl -sS --user "$login" "$url/INBOX/;UID=[1-500]" -o "$arbeit/anker/#1.eml"
  t1=$(date +%s%N)
  a+=($(( t1 - t0 )))
done
bench_report abruf-500 "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")"
