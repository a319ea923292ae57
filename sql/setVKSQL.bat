#!/usr/bin/env bash
# setVKSQL.bat: a bash script, named as the store editor and the setup tool look for it. Runs
# genStoreDB.sql (setVKSQL.sql with the database code filled in) against the headquarters SQL
# Server through sqlcmd, which stops at the first error (-b). Exit code 0 means the store database
# was created. Settings as for setZEL.bat: ZEL_MSSQL_SERVER, ZEL_MSSQL_USER, ZEL_MSSQL_PASSWORD,
# ZEL_SQLCMD.
set -euo pipefail
cd "$(dirname "$0")"
export SQLCMDPASSWORD=${ZEL_MSSQL_PASSWORD:-}
"${ZEL_SQLCMD:-sqlcmd}" -b -S "${ZEL_MSSQL_SERVER:-localhost}" -U "${ZEL_MSSQL_USER:-sa}" -i genStoreDB.sql
