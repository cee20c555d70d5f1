# bench senden-100: 100 mails with a 1 MB attachment built and sent by SendEMail (STARTTLS + login, one connection
# per mail) to the local test server, beside curl --upload-file of the same prepared messages, one connection each.
# bench mime-bau-25mb: one message with a 25 MB attachment built into its file, beside base64 of the attachment;
# peak_mb is the builder's peak resident size.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"
source "$here/lib.sh"
build="${ABLAVO_BUILD:?}"
werkzeug="$build/werkzeuge/ablavo_mail"
arbeit=$(mktemp -d)
bench_mailserver "$top" "$arbeit"


# mime-bau-25mb
head -c 26214400 /dev/urandom > "$arbeit/gross.pdf"
p=(); a=(); peak=0
for _ in 1 2 3 4 5; do
  rm -f "$arbeit/gross.eml" "$arbeit/b64"
  t0=$(date +%s%N)
  /usr/bin/time -f %M -o "$arbeit/rss" "$werkzeug" bauen "$arbeit/gross.pdf" "$arbeit/gross.eml"
  t1=$(date +%s%N)
  p+=($(( t1 - t0 )))
  kb=$(tail -n1 "$arbeit/rss"); [ "$kb" -gt "$peak" ] && peak=$kb
  t0=$(date +%s%N)
  base64 "$arbeit/gross.pdf" > "$arbeit/b64"
  t1=$(date +%s%N)
  a+=($(( t1 - t0 )))
done
bench_report mime-bau-25mb "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")" "$(bench_mb "$peak")"
rm -f "$arbeit/gross.pdf" "$arbeit/gross.eml" "$arbeit/b64"

# senden-100
head -c 1048576 /dev/urandom > "$arbeit/anlage.pdf"
mkdir "$arbeit/fertig"
"$werkzeug" vorbereiten 100 "$arbeit/anlage.pdf" "$arbeit/fertig"
anker() {
  for m in "$arbeit"/fertig/*.eml; do
    curl -sS --url "smtp://localhost:$ABLAVO_SMTP_STARTTLS_PORT/agentur.example" --ssl-reqd --cacert "$ABLAVO_MAIL_CA" \
      --user "$ABLAVO_MAIL_BENUTZER:$ABLAVO_MAIL_PASSWORT" --mail-from agentur@agentur.example \
      --mail-rcpt partner@kunde.example --upload-file "$m" || return 1
  done
}
p=(); a=()
for _ in 1 2 3; do
  rm -f "$ABLAVO_MAIL_EINGANG"/*
  t0=$(date +%s%N)
  "$werkzeug" senden 100 "$arbeit/anlage.pdf" "$arbeit" localhost "$ABLAVO_SMTP_STARTTLS_PORT"
  t1=$(date +%s%N)
  p+=($(( t1 - t0 )))
  rm -f "$ABLAVO_MAIL_EINGANG"/*
  t0=$(date +%s%N)
  anker
  t1=$(date +%s%N)
  a+=($(( t1 - t0 )))
done
rm -f "$ABLAVO_MAIL_EINGANG"/*
bench_report senden-100 "$(bench_median_ns "${p[@]}")" "$(bench_median_ns "${a[@]}")"
