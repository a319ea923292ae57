#!/usr/bin/env bash
# The loader killed at random moments: a generated night of 50 store-days (5 stores x 10 days) is
# loaded by the headless full run (bench_ddload --full-run --dir), which is killed with SIGKILL at
# a random moment of its run and then run again to the end. Each trial's databases (every table,
# rows sorted, without RNo, FileDate and UpdDate; the audit log as its distinct rows) and files are
# compared with those of one clean run. Prints the trials and how many end identical to the clean
# run (the target: all of them).
#
#   bench/ddload_kills.sh [build folder]        (ZEL_TEST_PG set: a superuser of a test server)
# Environment: TRIALS (20), STORES (5), DAYS (10), BILLS (100), JOBS (trials at once, 4), SEED.
set -euo pipefail

BUILD=${1:-build}
TRIALS=${TRIALS:-20}
STORES=${STORES:-5}
DAYS=${DAYS:-10}
BILLS=${BILLS:-100}
JOBS=${JOBS:-4}
SEED=${SEED:-$$}
BENCH="$BUILD/bench/bench_ddload"
GEN="$BUILD/tools/zel-gen-ddfiles"
PSQL=$(command -v /usr/lib/postgresql/15/bin/psql || command -v psql)
: "${ZEL_TEST_PG:?set ZEL_TEST_PG (a libpq connection string of a superuser)}"
[ -x "$BENCH" ] && [ -x "$GEN" ] || { echo "build $BENCH and $GEN first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/zel-ddkills.XXXXXX)
TAG="ddk$$"
cleanup() {
  for site in "$WORK"/*/; do
    [ -f "$site/name" ] && "$BENCH" --drop-site "$(cat "$site/name")" "$STORES" >/dev/null 2>&1 || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
RANDOM=$SEED

codes=$(seq -f '%03g' 1 "$STORES" | paste -sd,)

# A site with the night's files in its exchange folder: $1 = folder, $2 = database name prefix.
make_site() {
  mkdir -p "$1/tmp" "$1/config"
  echo "$2" > "$1/name"
  "$BENCH" --make-site "$2" "$STORES" > "$1/hq" 2> "$1/make.log"
  "$GEN" --stores "$codes" --days "$DAYS" --bills "$BILLS" "$1/DDFILE/IN" > /dev/null
  rm -f "$1"/DDFILE/IN/DDMO*
}

# The headless full run of a site, in the background; its process id in RUN_PID.
start_run() {
  TMPDIR="$1/tmp" XDG_CONFIG_HOME="$1/config" \
    "$BENCH" --full-run --hq "$(cat "$1/hq")" --dir "$1/DDFILE/IN" --ws KILLPC >> "$1/runs.log" 2>&1 &
  RUN_PID=$!
}

# Every table of the site's databases and its files, with the site's own names replaced.
dump_site() {
  local name; name=$(cat "$1/name")
  for db in "${name}_hq" $(seq -f "${name}_st%g" 1 "$STORES"); do
    "$PSQL" -X -q -At -v ON_ERROR_STOP=1 -d "$ZEL_TEST_PG dbname=$db" <<'SQL'
SELECT format('SELECT %s %L || ''|'' || concat_ws(''|'', %s) FROM %I',
              CASE WHEN table_name = 'xxaplog' THEN 'DISTINCT' ELSE '' END, table_name,
              string_agg(format('coalesce(%I::text, ''\N'')', column_name), ', ' ORDER BY ordinal_position),
              table_name)
  FROM information_schema.columns
 WHERE table_schema = 'public' AND column_name NOT IN ('rno', 'filedate', 'upddate')
   AND NOT (table_name = 'ddloadrow' AND column_name = 'rowno')
 GROUP BY table_name ORDER BY table_name
\gexec
SQL
  done | sed -e "s|$1|<SITE>|g" -e "s|$name|<NAME>|g" | LC_ALL=C sort
  (cd "$1/DDFILE" && find . -type f | LC_ALL=C sort)
}

echo "ddload_kills: $TRIALS trials, $STORES stores x $DAYS days of $BILLS bills, seed $SEED"
clean="$WORK/clean"
make_site "$clean" "${TAG}_c"
t0=$(date +%s.%N)
start_run "$clean"
wait "$RUN_PID" || { echo "the clean run failed:" >&2; tail -30 "$clean/runs.log" >&2; exit 1; }
secs=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
dump_site "$clean" > "$clean/dump"
echo "clean run: $secs s, $(wc -l < "$clean/dump") rows and files to compare"

trial() {
  local n=$1 delay=$2 dir="$WORK/t$1"
  make_site "$dir" "${TAG}_t$n"
  start_run "$dir"
  local pid=$RUN_PID
  sleep "$delay"
  local how="killed after $delay s"
  kill -KILL "$pid" 2>/dev/null || how="ended before the kill ($delay s)"
  wait "$pid" 2>/dev/null || true
  start_run "$dir"
  wait "$RUN_PID" || how="$how; the second run failed"
  dump_site "$dir" > "$dir/dump"
  if cmp -s "$clean/dump" "$dir/dump"; then
    echo "trial $n: $how: identical" > "$dir/result"
  else
    echo "trial $n: $how: DIFFERENT ($(diff "$clean/dump" "$dir/dump" | grep -c '^[<>]') lines)" > "$dir/result"
  fi
  "$BENCH" --drop-site "$(cat "$dir/name")" "$STORES" > /dev/null 2>&1 || true
  rm -f "$dir/name"
}

for n in $(seq 1 "$TRIALS"); do
  # A moment between 2 % and 95 % of the clean run's length, to the hundredth of a second.
  delay=$(awk -v s="$secs" -v r="$((2 + RANDOM % 94))" 'BEGIN { printf "%.2f", s * r / 100 }')
  trial "$n" "$delay" &
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 0.5; done
done
wait
identical=0
for n in $(seq 1 "$TRIALS"); do
  cat "$WORK/t$n/result"
  grep -q ': identical$' "$WORK/t$n/result" && identical=$((identical + 1))
done
echo "trials $TRIALS, identical to the clean run $identical"
