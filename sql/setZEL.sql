-- setZEL.sql: the headquarters database [ZEL] on SQL Server, run by setZEL.bat (sqlcmd -b).
-- Written by makeschema.py from its table list; change the list there, not this file.
-- The password of the login QZSA comes from the scripting variable QZSAPassword, which
-- setZEL.bat takes from the caller's environment; it is only used when the login is missing.
:on error exit
IF SUSER_ID(N'QZSA') IS NULL
  CREATE LOGIN [QZSA] WITH PASSWORD = N'$(QZSAPassword)', CHECK_POLICY = OFF;
GO
-- The store editor makes the stores' databases signed in as QZSA.
ALTER SERVER ROLE [dbcreator] ADD MEMBER [QZSA];
GO
IF DB_ID(N'ZEL') IS NULL
  CREATE DATABASE [ZEL];
GO
ALTER AUTHORIZATION ON DATABASE::[ZEL] TO [QZSA];
GO
USE [ZEL];
GO
IF OBJECT_ID(N'dbo.QZ_APSYS', N'U') IS NULL
CREATE TABLE QZ_APSYS (
  RNo int IDENTITY (1, 1) NOT NULL,
  APID nvarchar(20) NULL,
  APName nvarchar(60) NULL,
  DBServer nvarchar(60) NULL,
  DBName nvarchar(60) NULL,
  ADOCntStr nvarchar(500) NULL,
  DBPWD nvarchar(255) NULL,
  ServerPath nvarchar(255) NULL,
  ClientPath nvarchar(255) NULL,
  ClientEXEPath nvarchar(255) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_APSYS] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_APSYS1')
  CREATE INDEX idx_QZ_APSYS1 ON QZ_APSYS (APID);
GO
IF OBJECT_ID(N'dbo.QZ_MENU', N'U') IS NULL
CREATE TABLE QZ_MENU (
  RNo int IDENTITY (1, 1) NOT NULL,
  APID nvarchar(20) NULL,
  MenuNo int NULL,
  Caption nvarchar(60) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_MENU] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_MENU1')
  CREATE INDEX idx_QZ_MENU1 ON QZ_MENU (APID, MenuNo);
GO
IF OBJECT_ID(N'dbo.QZ_MENUITEM', N'U') IS NULL
CREATE TABLE QZ_MENUITEM (
  RNo int IDENTITY (1, 1) NOT NULL,
  APID nvarchar(20) NULL,
  MenuNo int NULL,
  ItemNo int NULL,
  ProgID nvarchar(30) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_MENUITEM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_MENUITEM1')
  CREATE INDEX idx_QZ_MENUITEM1 ON QZ_MENUITEM (APID, MenuNo, ItemNo);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_MENUITEM2')
  CREATE INDEX idx_QZ_MENUITEM2 ON QZ_MENUITEM (ProgID);
GO
IF OBJECT_ID(N'dbo.QZ_PROG', N'U') IS NULL
CREATE TABLE QZ_PROG (
  RNo int IDENTITY (1, 1) NOT NULL,
  APID nvarchar(20) NULL,
  ProgID nvarchar(30) NULL,
  ProgName nvarchar(60) NULL,
  ProgType nvarchar(10) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_PROG] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_PROG1')
  CREATE INDEX idx_QZ_PROG1 ON QZ_PROG (APID, ProgID);
GO
IF OBJECT_ID(N'dbo.QZ_GRP', N'U') IS NULL
CREATE TABLE QZ_GRP (
  RNo int IDENTITY (1, 1) NOT NULL,
  GrpID nvarchar(20) NULL,
  GrpName nvarchar(60) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_GRP] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_GRP1')
  CREATE INDEX idx_QZ_GRP1 ON QZ_GRP (GrpID);
GO
IF OBJECT_ID(N'dbo.QZ_USER', N'U') IS NULL
CREATE TABLE QZ_USER (
  RNo int IDENTITY (1, 1) NOT NULL,
  GrpID nvarchar(20) NULL,
  UserID nvarchar(20) NULL,
  UserName nvarchar(60) NULL,
  UserPwd nvarchar(255) NULL,
  LoginWS nvarchar(255) NULL,
  PwdUpdDate datetime NULL,
  FreezeDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_USER] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_USER1')
  CREATE INDEX idx_QZ_USER1 ON QZ_USER (UserID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_USER2')
  CREATE INDEX idx_QZ_USER2 ON QZ_USER (GrpID, UserID);
GO
IF OBJECT_ID(N'dbo.QZ_RIGHT', N'U') IS NULL
CREATE TABLE QZ_RIGHT (
  RNo int IDENTITY (1, 1) NOT NULL,
  GrpID nvarchar(20) NULL,
  APID nvarchar(20) NULL,
  ProgID nvarchar(30) NULL,
  RFlag nvarchar(4) NULL,
  AFlag nvarchar(4) NULL,
  DFlag nvarchar(4) NULL,
  UFlag nvarchar(4) NULL,
  QFlag nvarchar(4) NULL,
  PFlag nvarchar(4) NULL,
  CFlag nvarchar(4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_QZ_RIGHT] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_RIGHT1')
  CREATE INDEX idx_QZ_RIGHT1 ON QZ_RIGHT (GrpID, ProgID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_QZ_RIGHT2')
  CREATE INDEX idx_QZ_RIGHT2 ON QZ_RIGHT (GrpID, APID, ProgID);
GO
IF OBJECT_ID(N'dbo.xxPARAM', N'U') IS NULL
CREATE TABLE xxPARAM (
  RNo int IDENTITY (1, 1) NOT NULL,
  ParamID nvarchar(60) NULL,
  ParamName nvarchar(100) NULL,
  ParamValue nvarchar(1000) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_xxPARAM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxPARAM1')
  CREATE INDEX idx_xxPARAM1 ON xxPARAM (ParamID);
GO
IF OBJECT_ID(N'dbo.xxAPLOG', N'U') IS NULL
CREATE TABLE xxAPLOG (
  RNo int IDENTITY (1, 1) NOT NULL,
  UserID nvarchar(20) NULL,
  LoginWS nvarchar(255) NULL,
  ProgID nvarchar(60) NULL,
  ActionID nvarchar(60) NULL,
  LogMsg nvarchar(1000) NULL,
  Remark nvarchar(500) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  Action nvarchar(60) NULL,
  CONSTRAINT [PK_xxAPLOG] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxAPLOG1')
  CREATE INDEX idx_xxAPLOG1 ON xxAPLOG (ProgID, ActionID, FileDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxAPLOG2')
  CREATE INDEX idx_xxAPLOG2 ON xxAPLOG (FileDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxAPLOG3')
  CREATE INDEX idx_xxAPLOG3 ON xxAPLOG (UserID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxAPLOG4')
  CREATE INDEX idx_xxAPLOG4 ON xxAPLOG (Remark);
GO
IF OBJECT_ID(N'dbo.STORE', N'U') IS NULL
CREATE TABLE STORE (
  RNo int IDENTITY (1, 1) NOT NULL,
  ZoneNo nvarchar(12) NULL,
  ListNo int NULL,
  StoreID nvarchar(20) NULL,
  StoreMgr nvarchar(60) NULL,
  StoreName nvarchar(60) NULL,
  CompNo nvarchar(60) NULL,
  CompName nvarchar(60) NULL,
  UBNo nvarchar(20) NULL,
  IPAddr nvarchar(60) NULL,
  GOAL numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_STORE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_STORE1')
  CREATE INDEX idx_STORE1 ON STORE (StoreID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_STORE2')
  CREATE INDEX idx_STORE2 ON STORE (CompNo);
GO
IF OBJECT_ID(N'dbo.storeright', N'U') IS NULL
CREATE TABLE storeright (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_storeright] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_storeright1')
  CREATE INDEX idx_storeright1 ON storeright (StoreID);
GO
IF OBJECT_ID(N'dbo.prodfset', N'U') IS NULL
CREATE TABLE prodfset (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_prodfset] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_prodfset1')
  CREATE INDEX idx_prodfset1 ON prodfset (StoreID);
GO
IF OBJECT_ID(N'dbo.VIPPointI', N'U') IS NULL
CREATE TABLE VIPPointI (
  RNo int IDENTITY (1, 1) NOT NULL,
  VIPNo nvarchar(20) NULL,
  VIPName nvarchar(60) NULL,
  ItemType nvarchar(20) NULL,
  TransDate datetime NULL,
  Point numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  OldVIPNo nvarchar(15) NULL,
  CONSTRAINT [PK_VIPPointI] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_VIPPointI1')
  CREATE INDEX idx_VIPPointI1 ON VIPPointI (VIPNo);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_VIPPointI2')
  CREATE INDEX idx_VIPPointI2 ON VIPPointI (TransDate);
GO
IF OBJECT_ID(N'dbo.CUST', N'U') IS NULL
CREATE TABLE CUST (
  RNo int IDENTITY (1, 1) NOT NULL,
  CustNO nvarchar(20) NULL,
  CustName nvarchar(60) NULL,
  CustSName nvarchar(60) NULL,
  CustSex nvarchar(10) NULL,
  IDNo nvarchar(20) NULL,
  BirthDate datetime NULL,
  Tel1 nvarchar(30) NULL,
  Tel2 nvarchar(30) NULL,
  Mobile nvarchar(30) NULL,
  Fax nvarchar(30) NULL,
  IsuDate datetime NULL,
  FirstDate datetime NULL,
  GoodThru datetime NULL,
  LastDate datetime NULL,
  TotalAmt numeric(15,4) NULL,
  Point numeric(15,4) NULL,
  TPoint numeric(15,4) NULL,
  PointValidDate datetime NULL,
  BonusAmt numeric(15,4) NULL,
  TBonusAmt numeric(15,4) NULL,
  BonusAmtValidDate datetime NULL,
  CreditAmt numeric(15,4) NULL,
  RecvAmt numeric(15,4) NULL,
  PreAmt numeric(15,4) NULL,
  Zip nvarchar(10) NULL,
  BillAddr1 nvarchar(100) NULL,
  BillAddr2 nvarchar(100) NULL,
  BNo nvarchar(20) NULL,
  Contact nvarchar(60) NULL,
  Dept nvarchar(60) NULL,
  Title nvarchar(60) NULL,
  Principal nvarchar(60) NULL,
  OldCustNO nvarchar(20) NULL,
  ReIsuDate datetime NULL,
  BankID nvarchar(20) NULL,
  BankName nvarchar(60) NULL,
  PayDate datetime NULL,
  DiscRate numeric(15,4) NULL,
  CSales nvarchar(60) NULL,
  Payee nvarchar(60) NULL,
  PayType nvarchar(20) NULL,
  PayTermCode nvarchar(20) NULL,
  InvType nvarchar(20) NULL,
  PayAddr1 nvarchar(100) NULL,
  PayAddr2 nvarchar(100) NULL,
  InvAddr1 nvarchar(100) NULL,
  InvAddr2 nvarchar(100) NULL,
  EMail nvarchar(100) NULL,
  WWW nvarchar(100) NULL,
  FmComID nvarchar(20) NULL,
  CustMark nvarchar(20) NULL,
  Remark1 nvarchar(255) NULL,
  Remark2 nvarchar(255) NULL,
  Remark nvarchar(255) NULL,
  UserID nvarchar(20) NULL,
  UpdUserID nvarchar(20) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_CUST] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_CUST1')
  CREATE INDEX idx_CUST1 ON CUST (CustNO);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_CUST2')
  CREATE INDEX idx_CUST2 ON CUST (FmComID);
GO
IF OBJECT_ID(N'dbo.WebCustFile', N'U') IS NULL
CREATE TABLE WebCustFile (
  RNo int IDENTITY (1, 1) NOT NULL,
  FileName nvarchar(260) NULL,
  FileSize int NULL,
  FileSHA256 nvarchar(64) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  CONSTRAINT [PK_WebCustFile] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_WebCustFile1')
  CREATE INDEX idx_WebCustFile1 ON WebCustFile (FileName);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'uq_WebCustFile')
  CREATE UNIQUE INDEX uq_WebCustFile ON WebCustFile (FileName, FileSize, FileSHA256);
GO
IF OBJECT_ID(N'dbo.MATORDER', N'U') IS NULL
CREATE TABLE MATORDER (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OrderDate datetime NULL,
  OrderNo nvarchar(30) NULL,
  MatNo nvarchar(24) NULL,
  MatName nvarchar(60) NULL,
  Qty numeric(15,4) NULL,
  MatPrice numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MATORDER] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATORDER1')
  CREATE INDEX idx_MATORDER1 ON MATORDER (StoreID, OrderDate);
GO
IF OBJECT_ID(N'dbo.DSALES', N'U') IS NULL
CREATE TABLE DSALES (
  RNo int IDENTITY (1, 1) NOT NULL,
  OPDate datetime NULL,
  StoreID nvarchar(20) NULL,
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
  UserID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_DSALES] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_DSALES1')
  CREATE INDEX idx_DSALES1 ON DSALES (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_DSALES2')
  CREATE INDEX idx_DSALES2 ON DSALES (OPDate);
GO
IF OBJECT_ID(N'dbo.KPTYPESUM', N'U') IS NULL
CREATE TABLE KPTYPESUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  KPType nvarchar(20) NULL,
  KPTypeDscp nvarchar(60) NULL,
  ItemCode nvarchar(30) NULL,
  OrderAmt numeric(15,4) NULL,
  Ratio numeric(15,4) NULL,
  ItemFreeAmt numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_KPTYPESUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_KPTYPESUM1')
  CREATE INDEX idx_KPTYPESUM1 ON KPTYPESUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_KPTYPESUM2')
  CREATE INDEX idx_KPTYPESUM2 ON KPTYPESUM (OPDate);
GO
IF OBJECT_ID(N'dbo.ORDERSUM', N'U') IS NULL
CREATE TABLE ORDERSUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  ItemCode nvarchar(30) NULL,
  KPType nvarchar(20) NULL,
  KPTypeDscp nvarchar(60) NULL,
  ItemName nvarchar(100) NULL,
  ItemType nvarchar(20) NULL,
  PriceType nvarchar(20) NULL,
  PriceCap nvarchar(40) NULL,
  Price numeric(15,4) NULL,
  Qty numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  TypeNo int NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ORDERSUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERSUM1')
  CREATE INDEX idx_ORDERSUM1 ON ORDERSUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERSUM2')
  CREATE INDEX idx_ORDERSUM2 ON ORDERSUM (OPDate);
GO
IF OBJECT_ID(N'dbo.OTHERSUM', N'U') IS NULL
CREATE TABLE OTHERSUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  ShiftID nvarchar(20) NULL,
  POSID nvarchar(20) NULL,
  ItemGroup nvarchar(20) NULL,
  ItemName nvarchar(100) NULL,
  Qty numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_OTHERSUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_OTHERSUM1')
  CREATE INDEX idx_OTHERSUM1 ON OTHERSUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_OTHERSUM2')
  CREATE INDEX idx_OTHERSUM2 ON OTHERSUM (OPDate);
GO
IF OBJECT_ID(N'dbo.PAYSUM', N'U') IS NULL
CREATE TABLE PAYSUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  ShiftID nvarchar(20) NULL,
  POSID nvarchar(20) NULL,
  PayType nvarchar(20) NULL,
  PayCap nvarchar(40) NULL,
  PayCount numeric(15,4) NULL,
  PayAmt numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_PAYSUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PAYSUM1')
  CREATE INDEX idx_PAYSUM1 ON PAYSUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PAYSUM2')
  CREATE INDEX idx_PAYSUM2 ON PAYSUM (OPDate);
GO
IF OBJECT_ID(N'dbo.POSSUM', N'U') IS NULL
CREATE TABLE POSSUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  ShiftID nvarchar(20) NULL,
  POSID nvarchar(20) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  SalesNet numeric(15,4) NULL,
  CustTotal numeric(15,4) NULL,
  TblCount numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_POSSUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_POSSUM1')
  CREATE INDEX idx_POSSUM1 ON POSSUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_POSSUM2')
  CREATE INDEX idx_POSSUM2 ON POSSUM (OPDate);
GO
IF OBJECT_ID(N'dbo.RPTTIMESUM', N'U') IS NULL
CREATE TABLE RPTTIMESUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  OPDate datetime NULL,
  StoreID nvarchar(20) NULL,
  ListNo int NULL,
  RptTimeName nvarchar(40) NULL,
  OrderAmt numeric(15,4) NULL,
  Service numeric(15,4) NULL,
  SalesNet numeric(15,4) NULL,
  CustTotal numeric(15,4) NULL,
  TblCount numeric(15,4) NULL,
  CheckCount numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_RPTTIMESUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_RPTTIMESUM1')
  CREATE INDEX idx_RPTTIMESUM1 ON RPTTIMESUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_RPTTIMESUM2')
  CREATE INDEX idx_RPTTIMESUM2 ON RPTTIMESUM (OPDate);
GO
IF OBJECT_ID(N'dbo.TBLSUM', N'U') IS NULL
CREATE TABLE TBLSUM (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_TBLSUM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TBLSUM1')
  CREATE INDEX idx_TBLSUM1 ON TBLSUM (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TBLSUM2')
  CREATE INDEX idx_TBLSUM2 ON TBLSUM (OPDate);
GO
IF OBJECT_ID(N'dbo.ItemFree', N'U') IS NULL
CREATE TABLE ItemFree (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ItemFree] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ItemFree1')
  CREATE INDEX idx_ItemFree1 ON ItemFree (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ItemFree2')
  CREATE INDEX idx_ItemFree2 ON ItemFree (OPDate);
GO
IF OBJECT_ID(N'dbo.M_CHECK', N'U') IS NULL
CREATE TABLE M_CHECK (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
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
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_M_CHECK] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_M_CHECK1')
  CREATE INDEX idx_M_CHECK1 ON M_CHECK (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_M_CHECK2')
  CREATE INDEX idx_M_CHECK2 ON M_CHECK (OPDate);
GO
IF OBJECT_ID(N'dbo.OCHECK', N'U') IS NULL
CREATE TABLE OCHECK (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  CheckNo nvarchar(30) NULL,
  OPDate datetime NULL,
  BillTime nvarchar(20) NULL,
  DelMark nvarchar(4) NULL,
  ShiftID nvarchar(20) NULL,
  POSID nvarchar(20) NULL,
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
  PayType nvarchar(20) NULL,
  VIPNo nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  PrePayAmt money NULL,
  DOAmt money NULL,
  CONSTRAINT [PK_OCHECK] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_OCHECK1')
  CREATE INDEX idx_OCHECK1 ON OCHECK (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_OCHECK2')
  CREATE INDEX idx_OCHECK2 ON OCHECK (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_OCHECK3')
  CREATE INDEX idx_OCHECK3 ON OCHECK (CheckNo);
GO
IF OBJECT_ID(N'dbo.M_SLIP', N'U') IS NULL
CREATE TABLE M_SLIP (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  SlipDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_M_SLIP] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_M_SLIP1')
  CREATE INDEX idx_M_SLIP1 ON M_SLIP (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_M_SLIP2')
  CREATE INDEX idx_M_SLIP2 ON M_SLIP (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_M_SLIP3')
  CREATE INDEX idx_M_SLIP3 ON M_SLIP (SlipDate);
GO
IF OBJECT_ID(N'dbo.MATRPT', N'U') IS NULL
CREATE TABLE MATRPT (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  SCDate datetime NULL,
  MatNo nvarchar(24) NULL,
  MatName nvarchar(60) NULL,
  Qty numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  Price money NULL,
  SCTime nvarchar(5) NULL,
  CONSTRAINT [PK_MATRPT] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATRPT1')
  CREATE INDEX idx_MATRPT1 ON MATRPT (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATRPT2')
  CREATE INDEX idx_MATRPT2 ON MATRPT (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATRPT3')
  CREATE INDEX idx_MATRPT3 ON MATRPT (SCDate);
GO
IF OBJECT_ID(N'dbo.MATIO', N'U') IS NULL
CREATE TABLE MATIO (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  MatNo nvarchar(24) NULL,
  MatName nvarchar(60) NULL,
  mattype nvarchar(8) NULL,
  matunit nvarchar(8) NULL,
  matprice decimal(9,2) NULL,
  Qty numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  MatTime nvarchar(5) NULL,
  CONSTRAINT [PK_MATIO] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATIO1')
  CREATE INDEX idx_MATIO1 ON MATIO (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATIO2')
  CREATE INDEX idx_MATIO2 ON MATIO (OPDate);
GO
IF OBJECT_ID(N'dbo.ProdRPT', N'U') IS NULL
CREATE TABLE ProdRPT (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  ProdDate datetime NULL,
  ItemName nvarchar(100) NULL,
  Qty numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ProdRPT] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdRPT1')
  CREATE INDEX idx_ProdRPT1 ON ProdRPT (StoreID, ProdDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdRPT2')
  CREATE INDEX idx_ProdRPT2 ON ProdRPT (ProdDate);
GO
IF OBJECT_ID(N'dbo.ProdH', N'U') IS NULL
CREATE TABLE ProdH (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ProdH] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdH1')
  CREATE INDEX idx_ProdH1 ON ProdH (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdH2')
  CREATE INDEX idx_ProdH2 ON ProdH (OPDate);
GO
IF OBJECT_ID(N'dbo.ProdI', N'U') IS NULL
CREATE TABLE ProdI (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ProdI] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdI1')
  CREATE INDEX idx_ProdI1 ON ProdI (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ProdI2')
  CREATE INDEX idx_ProdI2 ON ProdI (OPDate);
GO
IF OBJECT_ID(N'dbo.VCardLog', N'U') IS NULL
CREATE TABLE VCardLog (
  RNo int IDENTITY (1, 1) NOT NULL,
  TxnDate datetime NULL,
  TxnDept nvarchar(20) NULL,
  refcheckno nvarchar(30) NULL,
  TxnType nvarchar(20) NULL,
  VIPNo nvarchar(20) NULL,
  UserID nvarchar(60) NULL,
  POSID nvarchar(20) NULL,
  TxnPoint numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_VCardLog] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_VCardLog1')
  CREATE INDEX idx_VCardLog1 ON VCardLog (TxnDept, TxnDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_VCardLog2')
  CREATE INDEX idx_VCardLog2 ON VCardLog (TxnDate);
GO
IF OBJECT_ID(N'dbo.UCardLog', N'U') IS NULL
CREATE TABLE UCardLog (
  RNo int IDENTITY (1, 1) NOT NULL,
  opdate datetime NULL,
  StoreID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_UCardLog] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_UCardLog1')
  CREATE INDEX idx_UCardLog1 ON UCardLog (StoreID, opdate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_UCardLog2')
  CREATE INDEX idx_UCardLog2 ON UCardLog (opdate);
GO
IF OBJECT_ID(N'dbo.PUNCHCARD', N'U') IS NULL
CREATE TABLE PUNCHCARD (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  UserID nvarchar(20) NULL,
  UserName nvarchar(60) NULL,
  POSID nvarchar(20) NULL,
  workHour numeric(15,4) NULL,
  CardTime1 nvarchar(10) NULL,
  CardTime2 nvarchar(10) NULL,
  CardTime3 nvarchar(10) NULL,
  CardTime4 nvarchar(10) NULL,
  CardTime5 nvarchar(10) NULL,
  CardTime6 nvarchar(10) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_PUNCHCARD] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PUNCHCARD1')
  CREATE INDEX idx_PUNCHCARD1 ON PUNCHCARD (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PUNCHCARD2')
  CREATE INDEX idx_PUNCHCARD2 ON PUNCHCARD (OPDate, UserID);
GO
IF OBJECT_ID(N'dbo.PO_H', N'U') IS NULL
CREATE TABLE PO_H (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_PO_H] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PO_H1')
  CREATE INDEX idx_PO_H1 ON PO_H (StoreID);
GO
IF OBJECT_ID(N'dbo.PO_I', N'U') IS NULL
CREATE TABLE PO_I (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_PO_I] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PO_I1')
  CREATE INDEX idx_PO_I1 ON PO_I (StoreID);
GO
IF OBJECT_ID(N'dbo.DDLoadRow', N'U') IS NULL
CREATE TABLE DDLoadRow (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OPDate datetime NULL,
  TableName nvarchar(30) NULL,
  RowNo int NULL,
  FileDate datetime NULL DEFAULT getdate(),
  CONSTRAINT [PK_DDLoadRow] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_DDLoadRow1')
  CREATE INDEX idx_DDLoadRow1 ON DDLoadRow (StoreID, OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_DDLoadRow2')
  CREATE INDEX idx_DDLoadRow2 ON DDLoadRow (TableName, RowNo);
GO
IF OBJECT_ID(N'dbo.MENUTYPE', N'U') IS NULL
CREATE TABLE MENUTYPE (
  RNo int IDENTITY (1, 1) NOT NULL,
  TypeNo int NULL,
  TypeName nvarchar(60) NULL,
  Price1Cap nvarchar(20) NULL,
  Price2Cap nvarchar(20) NULL,
  Price3Cap nvarchar(20) NULL,
  Discount nvarchar(20) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MENUTYPE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MENUTYPE1')
  CREATE INDEX idx_MENUTYPE1 ON MENUTYPE (TypeNo);
GO
IF OBJECT_ID(N'dbo.MENUITEM', N'U') IS NULL
CREATE TABLE MENUITEM (
  RNo int IDENTITY (1, 1) NOT NULL,
  TypeNo int NULL,
  ItemNo nvarchar(20) NULL,
  ItemName nvarchar(100) NULL,
  ItemCode nvarchar(30) NULL,
  ItemType nvarchar(20) NULL,
  Price1 numeric(15,4) NULL,
  Price2 numeric(15,4) NULL,
  Price3 numeric(15,4) NULL,
  KPtype nvarchar(20) NULL,
  OpenCode nvarchar(20) NULL,
  ImgFile nvarchar(255) NULL,
  Remark nvarchar(255) NULL,
  AvailTime nvarchar(60) NULL,
  CtrlFlag nvarchar(20) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MENUITEM] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MENUITEM1')
  CREATE INDEX idx_MENUITEM1 ON MENUITEM (TypeNo, ItemNo);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MENUITEM2')
  CREATE INDEX idx_MENUITEM2 ON MENUITEM (ItemName);
GO
IF OBJECT_ID(N'dbo.MENUNOTE', N'U') IS NULL
CREATE TABLE MENUNOTE (
  RNo int IDENTITY (1, 1) NOT NULL,
  TypeNo int NULL,
  ListNo int NULL,
  ItemNote nvarchar(100) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MENUNOTE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MENUNOTE1')
  CREATE INDEX idx_MENUNOTE1 ON MENUNOTE (TypeNo, ListNo);
GO
IF OBJECT_ID(N'dbo.MATLIST', N'U') IS NULL
CREATE TABLE MATLIST (
  RNo int IDENTITY (1, 1) NOT NULL,
  MatNo nvarchar(24) NULL,
  MatType nvarchar(20) NULL,
  MatName nvarchar(60) NULL,
  MatUnit nvarchar(20) NULL,
  MatPrice numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MATLIST] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATLIST1')
  CREATE INDEX idx_MATLIST1 ON MATLIST (MatNo);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATLIST2')
  CREATE INDEX idx_MATLIST2 ON MATLIST (MatName);
GO
IF OBJECT_ID(N'dbo.MATUSAGE', N'U') IS NULL
CREATE TABLE MATUSAGE (
  RNo int IDENTITY (1, 1) NOT NULL,
  MatName nvarchar(60) NULL,
  ItemName nvarchar(100) NULL,
  UQty1 numeric(15,4) NULL,
  UQty2 numeric(15,4) NULL,
  UQty3 numeric(15,4) NULL,
  Remark nvarchar(255) NULL,
  StkNo nvarchar(16) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_MATUSAGE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_MATUSAGE1')
  CREATE INDEX idx_MATUSAGE1 ON MATUSAGE (MatName, ItemName);
GO
IF OBJECT_ID(N'dbo.SHIFT', N'U') IS NULL
CREATE TABLE SHIFT (
  RNo int IDENTITY (1, 1) NOT NULL,
  ShiftID nvarchar(20) NULL,
  ShiftName nvarchar(60) NULL,
  TimeB nvarchar(10) NULL,
  TimeE nvarchar(10) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_SHIFT] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_SHIFT1')
  CREATE INDEX idx_SHIFT1 ON SHIFT (ShiftID);
GO
IF OBJECT_ID(N'dbo.RPTTIMESET', N'U') IS NULL
CREATE TABLE RPTTIMESET (
  RNo int IDENTITY (1, 1) NOT NULL,
  ListNo int NULL,
  RptTimeName nvarchar(40) NULL,
  TimeB nvarchar(10) NULL,
  TimeE nvarchar(10) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_RPTTIMESET] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_RPTTIMESET1')
  CREATE INDEX idx_RPTTIMESET1 ON RPTTIMESET (ListNo);
GO
IF OBJECT_ID(N'dbo.xxCODETYPE', N'U') IS NULL
CREATE TABLE xxCODETYPE (
  RNo int IDENTITY (1, 1) NOT NULL,
  CodeType nvarchar(30) NULL,
  CodeDscp nvarchar(60) NULL,
  SysFlag nvarchar(4) NULL,
  CodeLen int NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_xxCODETYPE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxCODETYPE1')
  CREATE INDEX idx_xxCODETYPE1 ON xxCODETYPE (CodeType);
GO
IF OBJECT_ID(N'dbo.xxCODE', N'U') IS NULL
CREATE TABLE xxCODE (
  RNo int IDENTITY (1, 1) NOT NULL,
  CodeType nvarchar(30) NULL,
  Code nvarchar(30) NULL,
  Dscp nvarchar(100) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_xxCODE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxCODE1')
  CREATE INDEX idx_xxCODE1 ON xxCODE (CodeType, Code);
GO
IF OBJECT_ID(N'dbo.ProdDept', N'U') IS NULL
CREATE TABLE ProdDept (
  RNo int IDENTITY (1, 1) NOT NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ProdDept] PRIMARY KEY ([RNo])
);
GO
IF OBJECT_ID(N'dbo.GoalStore', N'U') IS NULL
CREATE TABLE GoalStore (
  RNo int IDENTITY (1, 1) NOT NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_GoalStore] PRIMARY KEY ([RNo])
);
GO
IF OBJECT_ID(N'dbo.GoalDept', N'U') IS NULL
CREATE TABLE GoalDept (
  RNo int IDENTITY (1, 1) NOT NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_GoalDept] PRIMARY KEY ([RNo])
);
GO
IF OBJECT_ID(N'dbo.OPCALENDAR', N'U') IS NULL
CREATE TABLE OPCALENDAR (
  RNo int IDENTITY (1, 1) NOT NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_OPCALENDAR] PRIMARY KEY ([RNo])
);
GO
IF OBJECT_ID(N'dbo.VoidCard', N'U') IS NULL
CREATE TABLE VoidCard (
  RNo int IDENTITY (1, 1) NOT NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_VoidCard] PRIMARY KEY ([RNo])
);
GO
IF OBJECT_ID(N'dbo.PRODPLAN', N'U') IS NULL
CREATE TABLE PRODPLAN (
  RNo int IDENTITY (1, 1) NOT NULL,
  OrderNo nvarchar(20) NULL,
  BatchID nvarchar(2) NULL,
  OrderDate datetime NULL,
  OrderTime nvarchar(5) NULL,
  TypeNo int NULL,
  ItemName nvarchar(40) NULL,
  KPType nvarchar(5) NULL,
  FactoryID nvarchar(12) NULL,
  Qty int NULL,
  Remark nvarchar(40) NULL,
  StoreID nvarchar(12) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PKey_PRODPLAN] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PRODPLAN1')
  CREATE INDEX idx_PRODPLAN1 ON PRODPLAN (FactoryID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PRODPLAN2')
  CREATE INDEX idx_PRODPLAN2 ON PRODPLAN (StoreID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_PRODPLAN3')
  CREATE INDEX idx_PRODPLAN3 ON PRODPLAN (OrderDate, BatchID);
GO
IF OBJECT_ID(N'dbo.TK_C', N'U') IS NULL
CREATE TABLE TK_C (
  RNo int IDENTITY (1, 1) NOT NULL,
  CSNO nvarchar(20) NULL,
  TKType nvarchar(20) NULL,
  TKDscp nvarchar(20) NULL,
  TKNoB nvarchar(20) NULL,
  TKNoE nvarchar(20) NULL,
  TKDate datetime NULL,
  TKValidDate datetime NULL,
  TKCount int NULL,
  TKCountU int NULL,
  TKCountD int NULL,
  TKPrice money NULL,
  StoreID nvarchar(12) NULL,
  Remark nvarchar(40) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PKeyTK_C] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_C1')
  CREATE INDEX idx_TK_C1 ON TK_C (CSNO);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_C2')
  CREATE INDEX idx_TK_C2 ON TK_C (StoreID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_C3')
  CREATE INDEX idx_TK_C3 ON TK_C (StoreID, TKNoB, TKNoE);
GO
IF OBJECT_ID(N'dbo.TK_H', N'U') IS NULL
CREATE TABLE TK_H (
  RNo int IDENTITY (1, 1) NOT NULL,
  CSNO nvarchar(20) NULL,
  TKBatch nvarchar(20) NULL,
  TKType nvarchar(20) NULL,
  TKDscp nvarchar(20) NULL,
  TKNoB nvarchar(20) NULL,
  TKNoE nvarchar(20) NULL,
  TKDateS datetime NULL,
  TKValidDate datetime NULL,
  TKCount int NULL,
  TKPrice money NULL,
  TKAmt money NULL,
  TKCust nvarchar(20) NULL,
  TEL1 nvarchar(20) NULL,
  TEL2 nvarchar(20) NULL,
  Mobile nvarchar(15) NULL,
  Zip nvarchar(5) NULL,
  ADDR1 nvarchar(40) NULL,
  ADDR2 nvarchar(40) NULL,
  StoreID nvarchar(12) NULL,
  Remark nvarchar(40) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PKeyTK_H] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_H1')
  CREATE INDEX idx_TK_H1 ON TK_H (TKBatch);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_H2')
  CREATE INDEX idx_TK_H2 ON TK_H (StoreID);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_H3')
  CREATE INDEX idx_TK_H3 ON TK_H (StoreID, TKNoB, TKNoE);
GO
IF OBJECT_ID(N'dbo.TK_I', N'U') IS NULL
CREATE TABLE TK_I (
  RNo int IDENTITY (1, 1) NOT NULL,
  CSNO nvarchar(20) NULL,
  TKBatch nvarchar(20) NULL,
  TKType nvarchar(20) NULL,
  TKNo nvarchar(20) NULL,
  TKPrice money NULL,
  TKDateS datetime NULL,
  TKDateU datetime NULL,
  TKDateE datetime NULL,
  DelMark nvarchar(4) NULL,
  CheckNo nvarchar(20) NULL,
  UStoreID nvarchar(12) NULL,
  EStoreID nvarchar(12) NULL,
  StoreID nvarchar(12) NULL,
  TKRemark nvarchar(40) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PKeyTK_I] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_I1')
  CREATE INDEX idx_TK_I1 ON TK_I (TKBatch);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_I2')
  CREATE INDEX idx_TK_I2 ON TK_I (TKNo);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_TK_I3')
  CREATE INDEX idx_TK_I3 ON TK_I (CSNO, TKBatch);
GO
