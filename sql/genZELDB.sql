-- genZELDB.sql: the cluster-wide objects and the headquarters database, run by pgCreateZEL.sh
-- through psql as a superuser. Nothing here replaces or drops what exists: the account QZSA and
-- the tablespace pgdata are created only when missing, and so is the database.
-- psql variables set by the caller:
--   pw      password of QZSA, used only when the account is created
--   tsdir   folder of the tablespace pgdata, used only when the tablespace is created
--   dbname  the database to create (exact case); not set: only the cluster-wide objects
\set ON_ERROR_STOP on

SELECT format('CREATE ROLE %I LOGIN CREATEDB PASSWORD %L', 'QZSA', :'pw')
 WHERE NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'QZSA') \gexec

-- The store databases are created by QZSA itself (genStoreDB.sql), so it must be able to.
SELECT format('ALTER ROLE %I LOGIN CREATEDB', 'QZSA')
  FROM pg_roles WHERE rolname = 'QZSA' AND NOT (rolcanlogin AND rolcreatedb) \gexec

SELECT format('CREATE TABLESPACE pgdata LOCATION %L', :'tsdir')
 WHERE NOT EXISTS (SELECT FROM pg_tablespace WHERE spcname = 'pgdata') \gexec

SELECT format('GRANT CREATE ON TABLESPACE pgdata TO %I', 'QZSA')
 WHERE NOT has_tablespace_privilege('QZSA', 'pgdata', 'CREATE') \gexec

\if :{?dbname}
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TABLESPACE pgdata TEMPLATE template0',
              :'dbname', 'QZSA', 'UTF8')
 WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = :'dbname') \gexec
\endif
