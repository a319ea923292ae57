#!/usr/bin/env bash
# genZEL15_5.bat: a bash script, named as the setup tool looks for it (PostgreSQL 15, database
# "ZEL_5"). It creates the database "ZEL_5" with its tables, and the account QZSA and the tablespace
# pgdata when they are missing; see pgCreateZEL.sh for its settings. Exit code 0 means success.
exec bash "$(dirname "$0")/pgCreateZEL.sh" ZEL_5
