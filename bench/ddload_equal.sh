#!/usr/bin/env bash
# The loader of this build against an earlier one on the same night: the earlier commit is built
# in a temporary worktree (its bench_ddload only), one generated night (many tickets, tickets sold
# and redeemed in one file, redemptions of earlier days' tickets) is loaded by the headless full
# run of each build into a site of its own, one build after the other, and every table of both
# sites is compared: rows sorted, without RNo, FileDate and UpdDate (DDLoadRow without RowNo); the
# audit log and the ticket table in the order their rows were written. Prints both runs' times,
# the status panel's pauses (0.2 s at each of three status texts per store-day and one more, the
# same in both builds) apart, and whether every table is equal (exit code 0 when it is).
#
#   bench/ddload_equal.sh [earlier commit] [build folder]   (ZEL_TEST_PG set: a superuser of a test server)
# The earlier commit defaults to the loader before its speed work (7c092a6). Environment: STORES
# (10), DAYS (30), BILLS (100), TICKETS (further ticket lines per store-day, 200), KEEP (a folder
# for the built earlier commit, kept between runs).
set -euo pipefail

BASE=${1:-7c092a6}
BUILD=${2:-build}
STORES=${STORES:-10}
DAYS=${DAYS:-30}
BILLS=${BILLS:-100}
TICKETS=${TICKETS:-200}
SRC=$(cd "$(dirname "$0")/.." && pwd)
BENCH="$BUILD/bench/bench_ddload"
GEN="$BUILD/tools/zel-gen-ddfiles"
PSQL=$(command -v /usr/lib/postgresql/15/bin/psql || command -v psql)
: "${ZEL_TEST_PG:?set ZEL_TEST_PG (a libpq connection string of a superuser)}"
[ -x "$BENCH" ] && [ -x "$GEN" ] || { echo "build $BENCH and $GEN first" >&2; exit 2; }
BENCH=$(cd "$(dirname "$BENCH")" && pwd)/bench_ddload

WORK=$(mktemp -d /tmp/zel-ddequal.XXXXXX)
TAG="dde$$"
OLD=${KEEP:-$WORK/old}
cleanup() {
  for site in "$WORK"/new "$WORK"/base; do
    [ -f "$site/name" ] && "$BENCH" --drop-site "$(cat "$site/name")" "$STORES" >/dev/null 2>&1 || true
  done
  if [ -z "${KEEP:-}" ] && [ -d "$OLD/src" ]; then git -C "$SRC" worktree remove --force "$OLD/src" || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

# The earlier build.
if [ ! -x "$OLD/build/bench/bench_ddload" ]; then
  mkdir -p "$OLD"
  [ -d "$OLD/src" ] || git -C "$SRC" worktree add --detach "$OLD/src" "$BASE" > /dev/null
  cmake -S "$OLD/src" -B "$OLD/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$WORK/old-build.log"
  cmake --build "$OLD/build" -j"${JOBS:-3}" --target bench_ddload >> "$WORK/old-build.log" 2>&1 ||
    { tail -30 "$WORK/old-build.log" >&2; exit 1; }
fi
OLDBENCH="$OLD/build/bench/bench_ddload"

codes=$(seq -f '%03g' 1 "$STORES" | paste -sd,)
"$GEN" --stores "$codes" --days "$DAYS" --bills "$BILLS" --extra-tickets "$TICKETS" "$WORK/night" > /dev/null
rm -f "$WORK"/night/DDMO*
storeDays=$(find "$WORK/night" -maxdepth 1 -iname 'DD2*' | wc -l)

# Every table of the site's databases, with the site's own names replaced.
dump_site() {
  local name; name=$(cat "$1/name")
  for db in "${name}_hq" $(seq -f "${name}_st%g" 1 "$STORES"); do
    "$PSQL" -X -q -At -v ON_ERROR_STOP=1 -d "$ZEL_TEST_PG dbname=$db" <<'SQL'
SELECT format('SELECT %L || ''|'' || %s concat_ws(''|'', %s) FROM %I', table_name,
              CASE WHEN table_name IN ('xxaplog', 'tk_i') THEN 'row_number() OVER (ORDER BY rno) || ''|'' ||'
                   ELSE '' END,
              string_agg(format('coalesce(%I::text, ''\N'')', column_name), ', ' ORDER BY ordinal_position),
              table_name)
  FROM information_schema.columns
 WHERE table_schema = 'public' AND column_name NOT IN ('rno', 'filedate', 'upddate')
   AND NOT (table_name = 'ddloadrow' AND column_name = 'rowno')
 GROUP BY table_name ORDER BY table_name
\gexec
SQL
  done | sed -e "s|$1|<SITE>|g" -e "s|$name|<NAME>|g" | LC_ALL=C sort
}

# One build's full run over the night: $1 = site folder, $2 = bench_ddload of the build.
run_site() {
  mkdir -p "$1/tmp" "$1/config" "$1/DDFILE"
  echo "$3" > "$1/name"
  "$BENCH" --make-site "$3" "$STORES" > "$1/hq" 2> "$1/make.log"
  cp -r "$WORK/night" "$1/DDFILE/IN"
  local t0 t1
  t0=$(date +%s.%N)
  TMPDIR="$1/tmp" XDG_CONFIG_HOME="$1/config" \
    "$2" --full-run --hq "$(cat "$1/hq")" --dir "$1/DDFILE/IN" --ws EQUALPC > "$1/run.log" 2>&1 ||
    { echo "the run of $2 failed:" >&2; tail -30 "$1/run.log" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }' > "$1/secs"
  dump_site "$1" > "$1/dump"
}

echo "ddload_equal: $BASE against this build, $STORES stores x $DAYS days of $BILLS bills, $TICKETS further ticket lines per store-day"
run_site "$WORK/base" "$OLDBENCH" "${TAG}_b"
run_site "$WORK/new" "$BENCH" "${TAG}_n"
pauses=$(awk -v n="$storeDays" 'BEGIN { printf "%.1f", 0.2 * (3 * n + 1) }')
for side in base new; do
  s=$(cat "$WORK/$side/secs")
  printf '  %-4s run %8.2f s, of which pauses %.1f s, without them %8.2f s\n' "$side" "$s" "$pauses" \
    "$(awk -v s="$s" -v p="$pauses" 'BEGIN { print s - p }')"
done
awk -v a="$(cat "$WORK/base/secs")" -v b="$(cat "$WORK/new/secs")" -v p="$pauses" \
  'BEGIN { printf "  time outside the pauses: new / base = %.2f\n", (b - p) / (a - p) }'
echo "  rows compared: $(wc -l < "$WORK/base/dump")"
if cmp -s "$WORK/base/dump" "$WORK/new/dump"; then
  echo "  every table equal"
else
  echo "  DIFFERENT: $(diff "$WORK/base/dump" "$WORK/new/dump" | grep -c '^[<>]') lines"
  diff "$WORK/base/dump" "$WORK/new/dump" | head -40
  exit 1
fi
