-- genSalesTable.sql: the tables of a customer's sales database that the transfer of loaded store-days writes.
-- Written by makeschema.py from its table list; change the list there, not this file.
-- Every statement must succeed: psql stops at the first error and exits with code 3, and
-- the whole script is one transaction, so a failed run leaves no table behind.
\set ON_ERROR_STOP on
SET client_encoding = 'UTF8';
SET client_min_messages = warning;
BEGIN;

CREATE TABLE IF NOT EXISTS StoreSales (
  RNo serial PRIMARY KEY,
  Store varchar(20) NULL,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  RestaAmt numeric(15,4) NULL,
  BistroAmt numeric(15,4) NULL,
  SWAmt numeric(15,4) NULL,
  ReataCustCount integer NULL,
  SWCustCount integer NULL,
  BistroCustCount integer NULL,
  FileDate timestamp NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_StoreSales1 ON StoreSales (Store, OPDate);
CREATE INDEX IF NOT EXISTS idx_StoreSales2 ON StoreSales (StoreID, OPDate);

CREATE TABLE IF NOT EXISTS SalesTotal (
  RNo serial PRIMARY KEY,
  Store varchar(20) NULL,
  OPDate timestamp NULL,
  RestaAmt numeric(15,4) NULL,
  BistroAmt numeric(15,4) NULL,
  SWAmt numeric(15,4) NULL,
  ReataCustCount integer NULL,
  SWCustCount integer NULL,
  BistroCustCount integer NULL,
  FileDate timestamp NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_SalesTotal1 ON SalesTotal (Store, OPDate);

CREATE TABLE IF NOT EXISTS SalesDetail (
  RNo serial PRIMARY KEY,
  OPDate timestamp NULL,
  Store varchar(20) NULL,
  POSID varchar(20) NULL,
  StorePOS varchar(40) NULL,
  ItemCode varchar(30) NULL,
  ItemName varchar(100) NULL,
  ItemType varchar(20) NULL,
  Qty numeric(15,4) NULL,
  Price numeric(15,4) NULL,
  OriginalPrice numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  InvNo varchar(20) NULL,
  InvYear varchar(4) NULL,
  InvDate varchar(8) NULL,
  InvTime varchar(6) NULL,
  InvDateTime varchar(14) NULL,
  CustNo varchar(20) NULL,
  CustMark varchar(20) NULL,
  KPType varchar(20) NULL,
  Remark varchar(20) NULL,
  FileDate timestamp NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_SalesDetail1 ON SalesDetail (OPDate, Remark);

COMMIT;
