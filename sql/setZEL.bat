#!/usr/bin/env bash
# setZEL.bat: a bash script, named as the setup tool looks for it. Creates the headquarters
# database [ZEL] on SQL Server with its tables, and the login QZSA when it is missing, by running
# setZEL.sql through sqlcmd, which stops at the first error (-b). Exit code 0 means success.
# Settings from the environment (no built-in password):
#   ZEL_QZSA_PASSWORD    password of the login QZSA, required when the login is missing
#   ZEL_MSSQL_SERVER     the server (default localhost)
#   ZEL_MSSQL_USER       a login that may create logins and databases (default sa)
#   ZEL_MSSQL_PASSWORD   its password (handed to sqlcmd as SQLCMDPASSWORD)
#   ZEL_SQLCMD           the sqlcmd program (default sqlcmd on the PATH)
set -euo pipefail
cd "$(dirname "$0")"
pw=${ZEL_QZSA_PASSWORD:-}
export QZSAPassword=${pw//\'/\'\'}
export SQLCMDPASSWORD=${ZEL_MSSQL_PASSWORD:-}
"${ZEL_SQLCMD:-sqlcmd}" -b -S "${ZEL_MSSQL_SERVER:-localhost}" -U "${ZEL_MSSQL_USER:-sa}" -i setZEL.sql
