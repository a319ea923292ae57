-- genZELTable.sql: the tables of the headquarters database (run by psql as QZSA inside it).
-- Written by makeschema.py from its table list; change the list there, not this file.
-- Every statement must succeed: psql stops at the first error and exits with code 3, and
-- the whole script is one transaction, so a failed run leaves no table behind.
\set ON_ERROR_STOP on
SET client_encoding = 'UTF8';
SET client_min_messages = warning;
BEGIN;

CREATE TABLE IF NOT EXISTS QZ_APSYS (
  RNo serial PRIMARY KEY,
  APID varchar(20) NULL,
  APName varchar(60) NULL,
  DBServer varchar(60) NULL,
  DBName varchar(60) NULL,
  ADOCntStr varchar(500) NULL,
  DBPWD varchar(255) NULL,
  ServerPath varchar(255) NULL,
  ClientPath varchar(255) NULL,
  ClientEXEPath varchar(255) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_APSYS1 ON QZ_APSYS (APID);

CREATE TABLE IF NOT EXISTS QZ_MENU (
  RNo serial PRIMARY KEY,
  APID varchar(20) NULL,
  MenuNo integer NULL,
  Caption varchar(60) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_MENU1 ON QZ_MENU (APID, MenuNo);

CREATE TABLE IF NOT EXISTS QZ_MENUITEM (
  RNo serial PRIMARY KEY,
  APID varchar(20) NULL,
  MenuNo integer NULL,
  ItemNo integer NULL,
  ProgID varchar(30) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_MENUITEM1 ON QZ_MENUITEM (APID, MenuNo, ItemNo);
CREATE INDEX IF NOT EXISTS idx_QZ_MENUITEM2 ON QZ_MENUITEM (ProgID);

CREATE TABLE IF NOT EXISTS QZ_PROG (
  RNo serial PRIMARY KEY,
  APID varchar(20) NULL,
  ProgID varchar(30) NULL,
  ProgName varchar(60) NULL,
  ProgType varchar(10) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_PROG1 ON QZ_PROG (APID, ProgID);

CREATE TABLE IF NOT EXISTS QZ_GRP (
  RNo serial PRIMARY KEY,
  GrpID varchar(20) NULL,
  GrpName varchar(60) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_GRP1 ON QZ_GRP (GrpID);

CREATE TABLE IF NOT EXISTS QZ_USER (
  RNo serial PRIMARY KEY,
  GrpID varchar(20) NULL,
  UserID varchar(20) NULL,
  UserName varchar(60) NULL,
  UserPwd varchar(255) NULL,
  LoginWS varchar(255) NULL,
  PwdUpdDate timestamp NULL,
  FreezeDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_USER1 ON QZ_USER (UserID);
CREATE INDEX IF NOT EXISTS idx_QZ_USER2 ON QZ_USER (GrpID, UserID);

CREATE TABLE IF NOT EXISTS QZ_RIGHT (
  RNo serial PRIMARY KEY,
  GrpID varchar(20) NULL,
  APID varchar(20) NULL,
  ProgID varchar(30) NULL,
  RFlag varchar(4) NULL,
  AFlag varchar(4) NULL,
  DFlag varchar(4) NULL,
  UFlag varchar(4) NULL,
  QFlag varchar(4) NULL,
  PFlag varchar(4) NULL,
  CFlag varchar(4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_QZ_RIGHT1 ON QZ_RIGHT (GrpID, ProgID);
CREATE INDEX IF NOT EXISTS idx_QZ_RIGHT2 ON QZ_RIGHT (GrpID, APID, ProgID);

CREATE TABLE IF NOT EXISTS xxPARAM (
  RNo serial PRIMARY KEY,
  ParamID varchar(60) NULL,
  ParamName varchar(100) NULL,
  ParamValue varchar(1000) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_xxPARAM1 ON xxPARAM (upper(ParamID));

CREATE TABLE IF NOT EXISTS xxAPLOG (
  RNo serial PRIMARY KEY,
  UserID varchar(20) NULL,
  LoginWS varchar(255) NULL,
  ProgID varchar(60) NULL,
  ActionID varchar(60) NULL,
  LogMsg varchar(1000) NULL,
  Remark varchar(500) NULL,
  FileDate timestamp NULL DEFAULT now(),
  Action varchar(60) NULL
);
CREATE INDEX IF NOT EXISTS idx_xxAPLOG1 ON xxAPLOG (ProgID, ActionID, FileDate);
CREATE INDEX IF NOT EXISTS idx_xxAPLOG2 ON xxAPLOG (FileDate);
CREATE INDEX IF NOT EXISTS idx_xxAPLOG3 ON xxAPLOG (UserID);
CREATE INDEX IF NOT EXISTS idx_xxAPLOG4 ON xxAPLOG (Remark);
CREATE INDEX IF NOT EXISTS idx_xxAPLOG5 ON xxAPLOG (ProgID, left(LogMsg, 200) COLLATE "C");
CREATE INDEX IF NOT EXISTS idx_xxAPLOG6 ON xxAPLOG (Remark COLLATE "C");

CREATE TABLE IF NOT EXISTS STORE (
  RNo serial PRIMARY KEY,
  ZoneNo varchar(12) NULL,
  ListNo integer NULL,
  StoreID varchar(20) NULL,
  StoreMgr varchar(60) NULL,
  StoreName varchar(60) NULL,
  CompNo varchar(60) NULL,
  CompName varchar(60) NULL,
  UBNo varchar(20) NULL,
  IPAddr varchar(60) NULL,
  GOAL numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_STORE1 ON STORE (StoreID);
CREATE INDEX IF NOT EXISTS idx_STORE2 ON STORE (CompNo);

CREATE TABLE IF NOT EXISTS storeright (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_storeright1 ON storeright (StoreID);

CREATE TABLE IF NOT EXISTS prodfset (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_prodfset1 ON prodfset (StoreID);

CREATE TABLE IF NOT EXISTS VIPPointI (
  RNo serial PRIMARY KEY,
  VIPNo varchar(20) NULL,
  VIPName varchar(60) NULL,
  ItemType varchar(20) NULL,
  TransDate timestamp NULL,
  Point numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL,
  OldVIPNo varchar(15) NULL
);
CREATE INDEX IF NOT EXISTS idx_VIPPointI1 ON VIPPointI (VIPNo);
CREATE INDEX IF NOT EXISTS idx_VIPPointI2 ON VIPPointI (TransDate);

CREATE TABLE IF NOT EXISTS CUST (
  RNo serial PRIMARY KEY,
  CustNO varchar(20) NULL,
  CustName varchar(60) NULL,
  CustSName varchar(60) NULL,
  CustSex varchar(10) NULL,
  IDNo varchar(20) NULL,
  BirthDate timestamp NULL,
  Tel1 varchar(30) NULL,
  Tel2 varchar(30) NULL,
  Mobile varchar(30) NULL,
  Fax varchar(30) NULL,
  IsuDate timestamp NULL,
  FirstDate timestamp NULL,
  GoodThru timestamp NULL,
  LastDate timestamp NULL,
  TotalAmt numeric(15,4) NULL,
  Point numeric(15,4) NULL,
  TPoint numeric(15,4) NULL,
  PointValidDate timestamp NULL,
  BonusAmt numeric(15,4) NULL,
  TBonusAmt numeric(15,4) NULL,
  BonusAmtValidDate timestamp NULL,
  CreditAmt numeric(15,4) NULL,
  RecvAmt numeric(15,4) NULL,
  PreAmt numeric(15,4) NULL,
  Zip varchar(10) NULL,
  BillAddr1 varchar(100) NULL,
  BillAddr2 varchar(100) NULL,
  BNo varchar(20) NULL,
  Contact varchar(60) NULL,
  Dept varchar(60) NULL,
  Title varchar(60) NULL,
  Principal varchar(60) NULL,
  OldCustNO varchar(20) NULL,
  ReIsuDate timestamp NULL,
  BankID varchar(20) NULL,
  BankName varchar(60) NULL,
  PayDate timestamp NULL,
  DiscRate numeric(15,4) NULL,
  CSales varchar(60) NULL,
  Payee varchar(60) NULL,
  PayType varchar(20) NULL,
  PayTermCode varchar(20) NULL,
  InvType varchar(20) NULL,
  PayAddr1 varchar(100) NULL,
  PayAddr2 varchar(100) NULL,
  InvAddr1 varchar(100) NULL,
  InvAddr2 varchar(100) NULL,
  EMail varchar(100) NULL,
  WWW varchar(100) NULL,
  FmComID varchar(20) NULL,
  CustMark varchar(20) NULL,
  Remark1 varchar(255) NULL,
  Remark2 varchar(255) NULL,
  Remark varchar(255) NULL,
  UserID varchar(20) NULL,
  UpdUserID varchar(20) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_CUST1 ON CUST (CustNO);
CREATE INDEX IF NOT EXISTS idx_CUST2 ON CUST (FmComID);

CREATE TABLE IF NOT EXISTS WebCustFile (
  RNo serial PRIMARY KEY,
  FileName varchar(260) NULL,
  FileSize integer NULL,
  FileSHA256 varchar(64) NULL,
  FileDate timestamp NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_WebCustFile1 ON WebCustFile (FileName);
CREATE UNIQUE INDEX IF NOT EXISTS uq_WebCustFile ON WebCustFile (FileName, FileSize, FileSHA256);

CREATE TABLE IF NOT EXISTS MATORDER (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OrderDate timestamp NULL,
  OrderNo varchar(30) NULL,
  MatNo varchar(24) NULL,
  MatName varchar(60) NULL,
  Qty numeric(15,4) NULL,
  MatPrice numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MATORDER1 ON MATORDER (StoreID, OrderDate);

CREATE TABLE IF NOT EXISTS DSALES (
  RNo serial PRIMARY KEY,
  OPDate timestamp NULL,
  StoreID varchar(20) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  ItemFreeAmt numeric(15,4) NULL,
  DOAmt numeric(15,4) NULL,
  Discount numeric(15,4) NULL,
  SalesNet numeric(15,4) NULL,
  Tax numeric(15,4) NULL,
  DeductAmt numeric(15,4) NULL,
  PrePayAmt numeric(15,4) NULL,
  NIAmt numeric(15,4) NULL,
  CashOut numeric(15,4) NULL,
  CheckAmt numeric(15,4) NULL,
  ReturnQty numeric(15,4) NULL,
  ReturnAmt numeric(15,4) NULL,
  InvCount numeric(15,4) NULL,
  InvAmt numeric(15,4) NULL,
  CashAmt numeric(15,4) NULL,
  PayAmt1 numeric(15,4) NULL,
  PayAmt2 numeric(15,4) NULL,
  PayAmt3 numeric(15,4) NULL,
  PayAmt4 numeric(15,4) NULL,
  PayAmtOther numeric(15,4) NULL,
  CustTotal numeric(15,4) NULL,
  CheckCount numeric(15,4) NULL,
  OrderCount numeric(15,4) NULL,
  TblCount numeric(15,4) NULL,
  DeptAmt01 numeric(15,4) NULL,
  DeptAmt02 numeric(15,4) NULL,
  DeptAmt03 numeric(15,4) NULL,
  DeptAmt04 numeric(15,4) NULL,
  DeptAmt05 numeric(15,4) NULL,
  DeptAmt06 numeric(15,4) NULL,
  DeptAmt07 numeric(15,4) NULL,
  DeptAmt08 numeric(15,4) NULL,
  DeptAmt09 numeric(15,4) NULL,
  DeptAmt10 numeric(15,4) NULL,
  DeptAmt11 numeric(15,4) NULL,
  DeptAmt12 numeric(15,4) NULL,
  DeptAmt13 numeric(15,4) NULL,
  DeptAmt14 numeric(15,4) NULL,
  DeptAmt15 numeric(15,4) NULL,
  DeptAmt16 numeric(15,4) NULL,
  DeptAmt17 numeric(15,4) NULL,
  DeptAmt18 numeric(15,4) NULL,
  DeptAmt19 numeric(15,4) NULL,
  DeptAmt00 numeric(15,4) NULL,
  UserID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_DSALES1 ON DSALES (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_DSALES2 ON DSALES (OPDate);

CREATE TABLE IF NOT EXISTS KPTYPESUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  KPType varchar(20) NULL,
  KPTypeDscp varchar(60) NULL,
  ItemCode varchar(30) NULL,
  OrderAmt numeric(15,4) NULL,
  Ratio numeric(15,4) NULL,
  ItemFreeAmt numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_KPTYPESUM1 ON KPTYPESUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_KPTYPESUM2 ON KPTYPESUM (OPDate);

CREATE TABLE IF NOT EXISTS ORDERSUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  ItemCode varchar(30) NULL,
  KPType varchar(20) NULL,
  KPTypeDscp varchar(60) NULL,
  ItemName varchar(100) NULL,
  ItemType varchar(20) NULL,
  PriceType varchar(20) NULL,
  PriceCap varchar(40) NULL,
  Price numeric(15,4) NULL,
  Qty numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  TypeNo integer NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_ORDERSUM1 ON ORDERSUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_ORDERSUM2 ON ORDERSUM (OPDate);

CREATE TABLE IF NOT EXISTS OTHERSUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  ShiftID varchar(20) NULL,
  POSID varchar(20) NULL,
  ItemGroup varchar(20) NULL,
  ItemName varchar(100) NULL,
  Qty numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_OTHERSUM1 ON OTHERSUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_OTHERSUM2 ON OTHERSUM (OPDate);

CREATE TABLE IF NOT EXISTS PAYSUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  ShiftID varchar(20) NULL,
  POSID varchar(20) NULL,
  PayType varchar(20) NULL,
  PayCap varchar(40) NULL,
  PayCount numeric(15,4) NULL,
  PayAmt numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_PAYSUM1 ON PAYSUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_PAYSUM2 ON PAYSUM (OPDate);

CREATE TABLE IF NOT EXISTS POSSUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  ShiftID varchar(20) NULL,
  POSID varchar(20) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  SalesNet numeric(15,4) NULL,
  CustTotal numeric(15,4) NULL,
  TblCount numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_POSSUM1 ON POSSUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_POSSUM2 ON POSSUM (OPDate);

CREATE TABLE IF NOT EXISTS RPTTIMESUM (
  RNo serial PRIMARY KEY,
  OPDate timestamp NULL,
  StoreID varchar(20) NULL,
  ListNo integer NULL,
  RptTimeName varchar(40) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  SalesNet numeric(15,4) NULL,
  CustTotal numeric(15,4) NULL,
  TblCount numeric(15,4) NULL,
  CheckCount numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_RPTTIMESUM1 ON RPTTIMESUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_RPTTIMESUM2 ON RPTTIMESUM (OPDate);

CREATE TABLE IF NOT EXISTS TBLSUM (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_TBLSUM1 ON TBLSUM (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_TBLSUM2 ON TBLSUM (OPDate);

CREATE TABLE IF NOT EXISTS ItemFree (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_ItemFree1 ON ItemFree (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_ItemFree2 ON ItemFree (OPDate);

CREATE TABLE IF NOT EXISTS M_CHECK (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  custtotal numeric(15,4) NULL,
  orderamt numeric(15,4) NULL,
  service numeric(15,4) NULL,
  discount numeric(15,4) NULL,
  cashamt numeric(15,4) NULL,
  cardamt numeric(15,4) NULL,
  signamt numeric(15,4) NULL,
  ppayamt numeric(15,4) NULL,
  otheramt numeric(15,4) NULL,
  tax numeric(15,4) NULL,
  checkamt numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_M_CHECK1 ON M_CHECK (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_M_CHECK2 ON M_CHECK (OPDate);

CREATE TABLE IF NOT EXISTS OCHECK (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  CheckNo varchar(30) NULL,
  OPDate timestamp NULL,
  BillTime varchar(20) NULL,
  DelMark varchar(4) NULL,
  ShiftID varchar(20) NULL,
  POSID varchar(20) NULL,
  CustTotal numeric(15,4) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  Discount numeric(15,4) NULL,
  Tax numeric(15,4) NULL,
  CheckAmt numeric(15,4) NULL,
  DeductAmt numeric(15,4) NULL,
  CashAmt numeric(15,4) NULL,
  PayAmt1 numeric(15,4) NULL,
  PayAmt2 numeric(15,4) NULL,
  PayAmt3 numeric(15,4) NULL,
  PayAmt4 numeric(15,4) NULL,
  PayType varchar(20) NULL,
  VIPNo varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL,
  PrePayAmt numeric(15,4) NULL,
  DOAmt numeric(15,4) NULL
);
CREATE INDEX IF NOT EXISTS idx_OCHECK1 ON OCHECK (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_OCHECK2 ON OCHECK (OPDate);
CREATE INDEX IF NOT EXISTS idx_OCHECK3 ON OCHECK (CheckNo);

CREATE TABLE IF NOT EXISTS M_SLIP (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  SlipDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_M_SLIP1 ON M_SLIP (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_M_SLIP2 ON M_SLIP (OPDate);
CREATE INDEX IF NOT EXISTS idx_M_SLIP3 ON M_SLIP (SlipDate);

CREATE TABLE IF NOT EXISTS MATRPT (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  SCDate timestamp NULL,
  MatNo varchar(24) NULL,
  MatName varchar(60) NULL,
  Qty numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL,
  Price numeric(15,4) NULL,
  SCTime varchar(5) NULL
);
CREATE INDEX IF NOT EXISTS idx_MATRPT1 ON MATRPT (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_MATRPT2 ON MATRPT (OPDate);
CREATE INDEX IF NOT EXISTS idx_MATRPT3 ON MATRPT (SCDate);

CREATE TABLE IF NOT EXISTS MATIO (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  MatNo varchar(24) NULL,
  MatName varchar(60) NULL,
  mattype varchar(8) NULL,
  matunit varchar(8) NULL,
  matprice decimal(9,2) NULL,
  Qty numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL,
  MatTime varchar(5) NULL
);
CREATE INDEX IF NOT EXISTS idx_MATIO1 ON MATIO (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_MATIO2 ON MATIO (OPDate);

CREATE TABLE IF NOT EXISTS ProdRPT (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  ProdDate timestamp NULL,
  ItemName varchar(100) NULL,
  Qty numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_ProdRPT1 ON ProdRPT (StoreID, ProdDate);
CREATE INDEX IF NOT EXISTS idx_ProdRPT2 ON ProdRPT (ProdDate);

CREATE TABLE IF NOT EXISTS ProdH (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_ProdH1 ON ProdH (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_ProdH2 ON ProdH (OPDate);

CREATE TABLE IF NOT EXISTS ProdI (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_ProdI1 ON ProdI (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_ProdI2 ON ProdI (OPDate);

CREATE TABLE IF NOT EXISTS VCardLog (
  RNo serial PRIMARY KEY,
  TxnDate timestamp NULL,
  TxnDept varchar(20) NULL,
  refcheckno varchar(30) NULL,
  TxnType varchar(20) NULL,
  VIPNo varchar(20) NULL,
  UserID varchar(60) NULL,
  POSID varchar(20) NULL,
  TxnPoint numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_VCardLog1 ON VCardLog (TxnDept, TxnDate);
CREATE INDEX IF NOT EXISTS idx_VCardLog2 ON VCardLog (TxnDate);

CREATE TABLE IF NOT EXISTS UCardLog (
  RNo serial PRIMARY KEY,
  opdate timestamp NULL,
  StoreID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_UCardLog1 ON UCardLog (StoreID, opdate);
CREATE INDEX IF NOT EXISTS idx_UCardLog2 ON UCardLog (opdate);

CREATE TABLE IF NOT EXISTS PUNCHCARD (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  UserID varchar(20) NULL,
  UserName varchar(60) NULL,
  POSID varchar(20) NULL,
  workHour numeric(15,4) NULL,
  CardTime1 varchar(10) NULL,
  CardTime2 varchar(10) NULL,
  CardTime3 varchar(10) NULL,
  CardTime4 varchar(10) NULL,
  CardTime5 varchar(10) NULL,
  CardTime6 varchar(10) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_PUNCHCARD1 ON PUNCHCARD (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_PUNCHCARD2 ON PUNCHCARD (OPDate, UserID);

CREATE TABLE IF NOT EXISTS PO_H (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_PO_H1 ON PO_H (StoreID);

CREATE TABLE IF NOT EXISTS PO_I (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_PO_I1 ON PO_I (StoreID);

CREATE TABLE IF NOT EXISTS DDLoadRow (
  RNo serial PRIMARY KEY,
  StoreID varchar(20) NULL,
  OPDate timestamp NULL,
  TableName varchar(30) NULL,
  RowNo integer NULL,
  FileDate timestamp NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_DDLoadRow1 ON DDLoadRow (StoreID, OPDate);
CREATE INDEX IF NOT EXISTS idx_DDLoadRow2 ON DDLoadRow (TableName, RowNo);

CREATE TABLE IF NOT EXISTS MENUTYPE (
  RNo serial PRIMARY KEY,
  TypeNo integer NULL,
  TypeName varchar(60) NULL,
  Price1Cap varchar(20) NULL,
  Price2Cap varchar(20) NULL,
  Price3Cap varchar(20) NULL,
  Discount varchar(20) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MENUTYPE1 ON MENUTYPE (TypeNo);

CREATE TABLE IF NOT EXISTS MENUITEM (
  RNo serial PRIMARY KEY,
  TypeNo integer NULL,
  ItemNo varchar(20) NULL,
  ItemName varchar(100) NULL,
  ItemCode varchar(30) NULL,
  ItemType varchar(20) NULL,
  Price1 numeric(15,4) NULL,
  Price2 numeric(15,4) NULL,
  Price3 numeric(15,4) NULL,
  KPtype varchar(20) NULL,
  OpenCode varchar(20) NULL,
  ImgFile varchar(255) NULL,
  Remark varchar(255) NULL,
  AvailTime varchar(60) NULL,
  CtrlFlag varchar(20) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MENUITEM1 ON MENUITEM (TypeNo, ItemNo);
CREATE INDEX IF NOT EXISTS idx_MENUITEM2 ON MENUITEM (ItemName);

CREATE TABLE IF NOT EXISTS MENUNOTE (
  RNo serial PRIMARY KEY,
  TypeNo integer NULL,
  ListNo integer NULL,
  ItemNote varchar(100) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MENUNOTE1 ON MENUNOTE (TypeNo, ListNo);

CREATE TABLE IF NOT EXISTS MATLIST (
  RNo serial PRIMARY KEY,
  MatNo varchar(24) NULL,
  MatType varchar(20) NULL,
  MatName varchar(60) NULL,
  MatUnit varchar(20) NULL,
  MatPrice numeric(15,4) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MATLIST1 ON MATLIST (MatNo);
CREATE INDEX IF NOT EXISTS idx_MATLIST2 ON MATLIST (MatName);

CREATE TABLE IF NOT EXISTS MATUSAGE (
  RNo serial PRIMARY KEY,
  MatName varchar(60) NULL,
  ItemName varchar(100) NULL,
  UQty1 numeric(15,4) NULL,
  UQty2 numeric(15,4) NULL,
  UQty3 numeric(15,4) NULL,
  Remark varchar(255) NULL,
  StkNo varchar(16) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_MATUSAGE1 ON MATUSAGE (MatName, ItemName);

CREATE TABLE IF NOT EXISTS SHIFT (
  RNo serial PRIMARY KEY,
  ShiftID varchar(20) NULL,
  ShiftName varchar(60) NULL,
  TimeB varchar(10) NULL,
  TimeE varchar(10) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_SHIFT1 ON SHIFT (ShiftID);

CREATE TABLE IF NOT EXISTS RPTTIMESET (
  RNo serial PRIMARY KEY,
  ListNo integer NULL,
  RptTimeName varchar(40) NULL,
  TimeB varchar(10) NULL,
  TimeE varchar(10) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_RPTTIMESET1 ON RPTTIMESET (ListNo);

CREATE TABLE IF NOT EXISTS xxCODETYPE (
  RNo serial PRIMARY KEY,
  CodeType varchar(30) NULL,
  CodeDscp varchar(60) NULL,
  SysFlag varchar(4) NULL,
  CodeLen integer NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_xxCODETYPE1 ON xxCODETYPE (CodeType);

CREATE TABLE IF NOT EXISTS xxCODE (
  RNo serial PRIMARY KEY,
  CodeType varchar(30) NULL,
  Code varchar(30) NULL,
  Dscp varchar(100) NULL,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_xxCODE1 ON xxCODE (CodeType, Code);

CREATE TABLE IF NOT EXISTS ProdDept (
  RNo serial PRIMARY KEY,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);

CREATE TABLE IF NOT EXISTS GoalStore (
  RNo serial PRIMARY KEY,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);

CREATE TABLE IF NOT EXISTS GoalDept (
  RNo serial PRIMARY KEY,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);

CREATE TABLE IF NOT EXISTS OPCALENDAR (
  RNo serial PRIMARY KEY,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);

CREATE TABLE IF NOT EXISTS VoidCard (
  RNo serial PRIMARY KEY,
  Remark varchar(255) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);

CREATE TABLE IF NOT EXISTS PRODPLAN (
  RNo serial PRIMARY KEY,
  OrderNo varchar(20) NULL,
  BatchID varchar(2) NULL,
  OrderDate date NULL,
  OrderTime varchar(5) NULL,
  TypeNo integer NULL,
  ItemName varchar(40) NULL,
  KPType varchar(5) NULL,
  FactoryID varchar(12) NULL,
  Qty integer NULL,
  Remark varchar(40) NULL,
  StoreID varchar(12) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_PRODPLAN1 ON PRODPLAN (FactoryID);
CREATE INDEX IF NOT EXISTS idx_PRODPLAN2 ON PRODPLAN (StoreID);
CREATE INDEX IF NOT EXISTS idx_PRODPLAN3 ON PRODPLAN (OrderDate, BatchID);

CREATE TABLE IF NOT EXISTS TK_C (
  RNo serial PRIMARY KEY,
  CSNO varchar(20) NULL,
  TKType varchar(20) NULL,
  TKDscp varchar(20) NULL,
  TKNoB varchar(20) NULL,
  TKNoE varchar(20) NULL,
  TKDate date NULL,
  TKValidDate date NULL,
  TKCount integer NULL,
  TKCountU integer NULL,
  TKCountD integer NULL,
  TKPrice numeric(15,4) NULL,
  StoreID varchar(12) NULL,
  Remark varchar(40) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_TK_C1 ON TK_C (CSNO);
CREATE INDEX IF NOT EXISTS idx_TK_C2 ON TK_C (StoreID);
CREATE INDEX IF NOT EXISTS idx_TK_C3 ON TK_C (StoreID, TKNoB, TKNoE);

CREATE TABLE IF NOT EXISTS TK_H (
  RNo serial PRIMARY KEY,
  CSNO varchar(20) NULL,
  TKBatch varchar(20) NULL,
  TKType varchar(20) NULL,
  TKDscp varchar(20) NULL,
  TKNoB varchar(20) NULL,
  TKNoE varchar(20) NULL,
  TKDateS date NULL,
  TKValidDate date NULL,
  TKCount integer NULL,
  TKPrice numeric(15,4) NULL,
  TKAmt numeric(15,4) NULL,
  TKCust varchar(20) NULL,
  TEL1 varchar(20) NULL,
  TEL2 varchar(20) NULL,
  Mobile varchar(15) NULL,
  Zip varchar(5) NULL,
  ADDR1 varchar(40) NULL,
  ADDR2 varchar(40) NULL,
  StoreID varchar(12) NULL,
  Remark varchar(40) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_TK_H1 ON TK_H (TKBatch);
CREATE INDEX IF NOT EXISTS idx_TK_H2 ON TK_H (StoreID);
CREATE INDEX IF NOT EXISTS idx_TK_H3 ON TK_H (StoreID, TKNoB, TKNoE);

CREATE TABLE IF NOT EXISTS TK_I (
  RNo serial PRIMARY KEY,
  CSNO varchar(20) NULL,
  TKBatch varchar(20) NULL,
  TKType varchar(20) NULL,
  TKNo varchar(20) NULL,
  TKPrice numeric(15,4) NULL,
  TKDateS date NULL,
  TKDateU date NULL,
  TKDateE date NULL,
  DelMark varchar(4) NULL,
  CheckNo varchar(20) NULL,
  UStoreID varchar(12) NULL,
  EStoreID varchar(12) NULL,
  StoreID varchar(12) NULL,
  TKRemark varchar(40) NULL,
  FileDate timestamp NULL DEFAULT now(),
  UpdDate timestamp NULL
);
CREATE INDEX IF NOT EXISTS idx_TK_I1 ON TK_I (TKBatch);
CREATE INDEX IF NOT EXISTS idx_TK_I2 ON TK_I (TKNo);
CREATE INDEX IF NOT EXISTS idx_TK_I3 ON TK_I (CSNO, TKBatch);

COMMIT;
