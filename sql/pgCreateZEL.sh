#!/usr/bin/env bash
# Creates a headquarters database on the local PostgreSQL server: the account QZSA and the
# tablespace pgdata when they are missing (as the superuser, genZELDB.sql), the database owned by
# QZSA when it is missing (as the superuser), then its tables as QZSA (genZELTable.sql).
#
#   pgCreateZEL.sh DBNAME        the genZEL15*.bat scripts call it with ZEL ... ZEL_5
#   pgCreateZEL.sh --cluster     only the account and the tablespace
#
# Exit code 0 when everything was created or was already there; otherwise the code of the first
# command that failed (psql: 1 fatal, 2 no connection, 3 a failed statement), 2 for bad settings.
#
# Settings, all from the environment (none of them has a built-in password):
#   ZEL_QZSA_PASSWORD       password of QZSA: required when the account is missing, and used to
#                           sign in as QZSA (without it psql looks in PGPASSFILE / ~/.pgpass)
#   ZEL_PG_SUPERUSER        superuser name (default postgres)
#   ZEL_PG_SUPERHOST        its host or socket folder (default: the local socket; run as root,
#                           psql then runs as the operating-system user ZEL_PG_OSUSER)
#   ZEL_PG_SUPERPASSWORD    its password, when the server asks for one
#   ZEL_PG_HOST             host or socket folder that QZSA signs in through (default 127.0.0.1)
#   ZEL_PG_PORT             server port (default 5432)
#   ZEL_PG_TABLESPACE_DIR   folder of the tablespace pgdata (default /var/lib/postgresql/pgdata);
#                           created when missing, owned by ZEL_PG_OSUSER when run as root
#   ZEL_PG_OSUSER           operating-system user of the server (default postgres)
#   ZEL_PSQL                the psql program (default: PostgreSQL 15's, else psql on the PATH)
set -euo pipefail
cd "$(dirname "$0")"

fail() { echo "pgCreateZEL: $*" >&2; exit 2; }

db=${1:-}
[ -n "$db" ] || fail "usage: pgCreateZEL.sh DBNAME | --cluster"
if [ "$db" = "--cluster" ]; then
  db=""
else
  case "$db" in *[!A-Za-z0-9_]*) fail "bad database name: $db" ;; esac
fi

psql_bin=${ZEL_PSQL:-}
if [ -z "$psql_bin" ]; then
  if [ -x /usr/lib/postgresql/15/bin/psql ]; then psql_bin=/usr/lib/postgresql/15/bin/psql; else psql_bin=psql; fi
fi
super=${ZEL_PG_SUPERUSER:-postgres}
superhost=${ZEL_PG_SUPERHOST:-}
port=${ZEL_PG_PORT:-5432}
host=${ZEL_PG_HOST:-127.0.0.1}
tsdir=${ZEL_PG_TABLESPACE_DIR:-/var/lib/postgresql/pgdata}
osuser=${ZEL_PG_OSUSER:-postgres}
pw=${ZEL_QZSA_PASSWORD:-}
case "$pw$tsdir" in *$'\n'*|*$'\r'*) fail "a password or folder holds a line break" ;; esac

# psql as the superuser on the database postgres; the arguments follow.
as_super() {
  local -a cmd=("$psql_bin" -X -q -w -v ON_ERROR_STOP=1 -p "$port" -U "$super" -d postgres)
  if [ -n "$superhost" ]; then
    cmd+=(-h "$superhost")
  elif [ "$(id -u)" -eq 0 ] && [ "$super" = "$osuser" ]; then
    cmd=(runuser -u "$osuser" -- "${cmd[@]}")
  fi
  # The password goes to psql through the environment of a subshell, never on a command line.
  (
    unset PGHOST PGUSER PGDATABASE PGPASSWORD
    if [ -n "${ZEL_PG_SUPERPASSWORD:-}" ]; then export PGPASSWORD="$ZEL_PG_SUPERPASSWORD"; fi
    "${cmd[@]}" "$@"
  )
}

# A value as a psql \set argument: between apostrophes, apostrophes doubled, backslashes doubled.
psql_quote() { local v=${1//\\/\\\\}; printf "'%s'" "${v//\'/\'\'}"; }

role=$(as_super -tA -c "SELECT 1 FROM pg_roles WHERE rolname = 'QZSA'")
if [ -z "$role" ] && [ -z "$pw" ]; then
  fail "the account QZSA is missing: give its password in ZEL_QZSA_PASSWORD"
fi

space=$(as_super -tA -c "SELECT 1 FROM pg_tablespace WHERE spcname = 'pgdata'")
if [ -z "$space" ]; then
  if [ ! -d "$tsdir" ]; then
    mkdir -p "$tsdir"
    chmod 700 "$tsdir"
  fi
  if [ "$(id -u)" -eq 0 ]; then chown "$osuser": "$tsdir"; fi
fi

{
  printf '\\set pw %s\n' "$(psql_quote "$pw")"
  printf '\\set tsdir %s\n' "$(psql_quote "$tsdir")"
  if [ -n "$db" ]; then printf '\\set dbname %s\n' "$db"; fi
  cat genZELDB.sql
} | as_super

if [ -n "$db" ]; then
  (
    unset PGUSER PGDATABASE PGPASSWORD
    if [ -n "$pw" ]; then export PGPASSWORD="$pw"; fi
    "$psql_bin" -X -q -w -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U QZSA -d "$db" -f genZELTable.sql
  )
  echo "database $db created"
fi
