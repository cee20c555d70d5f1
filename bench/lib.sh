# Shared by the benchmark scripts: timing, medians and the report line.
# bench_laufzeit_ns CMD... -> the wall time of one run of CMD in nanoseconds
bench_laufzeit_ns() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}

# bench_median RUNS CMD...  -> median wall time in seconds of RUNS runs of CMD
bench_median() {
  local runs=$1; shift
  local times=()
  for _ in $(seq 1 "$runs"); do
    times+=("$(bench_laufzeit_ns "$@")")
  done
  local sorted
  sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  local mid=${sorted[$(( ${#sorted[@]} / 2 ))]}
  awk -v ns="$mid" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# bench_median_ns NANOSECONDS... -> their median in seconds; bench_median_werte NUMBERS... -> their median as given
bench_median_ns() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] / 1e9 }'; }
bench_median_werte() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "%.4f", a[int((NR + 1) / 2)] }'; }
# bench_mb KILOBYTES -> megabytes with one decimal (peak resident sizes from /usr/bin/time -f %M)
bench_mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# bench_report NAME PROJECT ANCHOR [PEAK_MB]
bench_report() {
  local ratio
  ratio=$(awk -v p="$2" -v a="$3" 'BEGIN { printf "%.2f", (a > 0 ? p / a : 0) }')
  if [ -n "${4:-}" ]; then
    echo "bench $1: project=$2 anchor=$3 ratio=$ratio peak_mb=$4"
  else
    echo "bench $1: project=$2 anchor=$3 ratio=$ratio"
  fi
}

# bench_benchdb_bereit TOP: the Firebird test server's environment and the TIRVO benchmark database (made once by
# scripts/tirvo-benchdb; ABLAVO_FB_TIRVO_BENCH_DB names an existing one); sets `adresse` for isql-fb.
bench_benchdb_bereit() {
  local top=$1
  # shellcheck disable=SC1091
  [ -z "${ABLAVO_FB_PASSWORD:-}" ] && source "${ABLAVO_FB_STATE:-$top/.fb-test}/env"
  export ABLAVO_FB_TIRVO_BENCH_DB="${ABLAVO_FB_TIRVO_BENCH_DB:-$ABLAVO_FB_DATEN/tirvo_bench.fdb}"
  [ -f "$ABLAVO_FB_TIRVO_BENCH_DB" ] || "$top/scripts/tirvo-benchdb" "$ABLAVO_FB_TIRVO_BENCH_DB"
  adresse="${ABLAVO_FB_HOST:-localhost}/${ABLAVO_FB_PORT:-3050}:$ABLAVO_FB_TIRVO_BENCH_DB"
}

# bench_mailserver TOP ARBEIT: starts the private mail servers (state in TOP/.mail-bench) and exports their
# environment; the servers are stopped and the work folder ARBEIT removed when the script ends.
bench_mailserver() {
  local top=$1 arbeit=$2
  export ABLAVO_MAIL_STATE="$top/.mail-bench"
  "$top/tests/mailserver/mailtestserver" start
  # shellcheck disable=SC2064
  trap "'$top/tests/mailserver/mailtestserver' stop; rm -rf '$arbeit'" EXIT
  # shellcheck disable=SC1091
  source "$ABLAVO_MAIL_STATE/env"
}
