-- setVKSQL.sql: template of one store database on SQL Server. The store editor and the
-- setup tool write it out as genStoreDB.sql with every [DataBaseName] replaced by the
-- database code; setVKSQL.bat runs that file (sqlcmd -b).
-- Written by makeschema.py from its table list; change the list there, not this file.
:on error exit
CREATE DATABASE [[DataBaseName]];
GO
ALTER AUTHORIZATION ON DATABASE::[[DataBaseName]] TO [QZSA];
GO
USE [[DataBaseName]];
GO
IF OBJECT_ID(N'dbo.xxParam', N'U') IS NULL
CREATE TABLE xxParam (
  RNo int IDENTITY (1, 1) NOT NULL,
  ParamID nvarchar(60) NULL,
  ParamName nvarchar(100) NULL,
  ParamValue nvarchar(1000) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_xxParam] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_xxParam1')
  CREATE INDEX idx_xxParam1 ON xxParam (ParamID);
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
IF OBJECT_ID(N'dbo.ORDERH', N'U') IS NULL
CREATE TABLE ORDERH (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  OrderPID nvarchar(30) NULL,
  CheckNo nvarchar(30) NULL,
  TblNo int NULL,
  AreaNo int NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ORDERH] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERH1')
  CREATE INDEX idx_ORDERH1 ON ORDERH (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERH2')
  CREATE INDEX idx_ORDERH2 ON ORDERH (CheckNo);
GO
IF OBJECT_ID(N'dbo.ORDERI', N'U') IS NULL
CREATE TABLE ORDERI (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  RefCheckNo nvarchar(30) NULL,
  OPDate datetime NULL,
  ItemCode nvarchar(30) NULL,
  ItemName nvarchar(100) NULL,
  ItemType nvarchar(20) NULL,
  RefKPType nvarchar(20) NULL,
  Price numeric(15,4) NULL,
  Qty numeric(15,4) NULL,
  Amt numeric(15,4) NULL,
  PriceType nvarchar(20) NULL,
  PriceCap nvarchar(40) NULL,
  TypeNo int NULL,
  POSID nvarchar(20) NULL,
  DelMark nvarchar(4) NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_ORDERI] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERI1')
  CREATE INDEX idx_ORDERI1 ON ORDERI (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_ORDERI2')
  CREATE INDEX idx_ORDERI2 ON ORDERI (RefCheckNo);
GO
IF OBJECT_ID(N'dbo.INVOICE', N'U') IS NULL
CREATE TABLE INVOICE (
  RNo int IDENTITY (1, 1) NOT NULL,
  StoreID nvarchar(20) NULL,
  CheckNo nvarchar(30) NULL,
  InvNO nvarchar(20) NULL,
  InvAmt numeric(15,4) NULL,
  DelMark nvarchar(4) NULL,
  OPDate datetime NULL,
  Remark nvarchar(255) NULL,
  FileDate datetime NULL DEFAULT getdate(),
  UpdDate datetime NULL,
  CONSTRAINT [PK_INVOICE] PRIMARY KEY ([RNo])
);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_INVOICE1')
  CREATE INDEX idx_INVOICE1 ON INVOICE (OPDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'idx_INVOICE2')
  CREATE INDEX idx_INVOICE2 ON INVOICE (CheckNo);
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
INSERT INTO xxParam (ParamID, ParamName, ParamValue, Remark)
  SELECT 'OPDATE', '', '', '' WHERE NOT EXISTS (SELECT 1 FROM xxParam WHERE ParamID = 'OPDATE');
GO
