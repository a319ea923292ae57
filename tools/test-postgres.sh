#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#   tools/test-postgres.sh start   initialise a cluster in a new temporary folder, start it on
#                                  127.0.0.1 (port $ZEL_TEST_PG_PORT, default 5432) and print the
#                                  shell lines that export ZEL_TEST_PG and ZEL_TEST_PG_STATE
#   tools/test-postgres.sh stop    stop the cluster named by $ZEL_TEST_PG_STATE by its process id
#                                  and remove its folder
# Over TCP the superuser "postgres" signs in with a password ($ZEL_TEST_PG_PASSWORD, default
# zeltest); the socket in the cluster's folder trusts local users, for the script itself.
set -euo pipefail

PGBIN=${ZEL_PG_BIN:-/usr/lib/postgresql/15/bin}
PORT=${ZEL_TEST_PG_PORT:-5432}
PASSWORD=${ZEL_TEST_PG_PASSWORD:-zeltest}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

start() {
  if (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; then
    echo "test-postgres: port $PORT on 127.0.0.1 is already taken" >&2
    exit 1
  fi
  local dir
  dir=$(mktemp -d /tmp/zel-test-pg.XXXXXX)
  chmod 755 "$dir"
  mkdir "$dir/data" "$dir/run"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$dir"; fi
  local pwfile="$dir/pw"
  printf '%s\n' "$PASSWORD" > "$pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$pwfile"; fi
  as_pg "$PGBIN/initdb" -D "$dir/data" -U postgres --pwfile="$pwfile" -A scram-sha-256 --auth-local=trust \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$pwfile"
  as_pg "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-p $PORT -k $dir/run -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  local pid
  pid=$(head -n 1 "$dir/data/postmaster.pid")
  printf '%s\n%s\n' "$pid" "$dir" > "$dir/state"
  echo "export ZEL_TEST_PG_STATE='$dir/state'"
  echo "export ZEL_TEST_PG='host=127.0.0.1 port=$PORT user=postgres password=$PASSWORD'"
  echo "export ZEL_TEST_PG_SOCKET='$dir/run'"
}

stop() {
  local state=${ZEL_TEST_PG_STATE:-}
  [ -n "$state" ] && [ -f "$state" ] || { echo "test-postgres: no cluster state to stop" >&2; exit 1; }
  local pid dir
  pid=$(sed -n 1p "$state")
  dir=$(sed -n 2p "$state")
  if kill -0 "$pid" 2>/dev/null; then
    kill -INT "$pid" 2>/dev/null || true     # fast shutdown
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  case "$dir" in /tmp/zel-test-pg.*) rm -rf "$dir" ;; esac
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
