#!/usr/bin/env bash
# genZEL15.bat: a bash script, named as the setup tool looks for it (PostgreSQL 15, database
# "ZEL"). It creates the database "ZEL" with its tables, and the account QZSA and the tablespace
# pgdata when they are missing; see pgCreateZEL.sh for its settings. Exit code 0 means success.
exec bash "$(dirname "$0")/pgCreateZEL.sh" ZEL
