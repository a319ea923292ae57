#!/usr/bin/env python3
"""Writes the table scripts of the headquarters and store databases from one table list.

    python3 sql/makeschema.py              (from anywhere; writes beside this file)
    python3 sql/makeschema.py --out DIR    (writes into DIR instead)

Outputs, all in this folder:
  genZELTable.sql   PostgreSQL, headquarters tables (psql, run as QZSA in the new database)
  genTable.sql      PostgreSQL, store tables (psql, run as QZSA in the store database)
  sqliteZEL.sql     SQLite, headquarters file (applied through zel::Connection, see README.md)
  sqliteStore.sql   SQLite, store file
  setZEL.sql        SQL Server, the headquarters database "ZEL" with its login and tables
  setVKSQL.sql      SQL Server, template of one store database ("[DataBaseName]")
  genSalesTable.sql PostgreSQL, the tables of a customer's sales database (the VOLM transfer)

Edit the table list here and run the script again; never edit the outputs by hand.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Column kinds:
#   Tn   text of up to n characters
#   D    date and time                  Dd  date (the ticket and production-plan layouts)
#   FD   FileDate: date and time, the server's time by default
#   I    integer                        N   number (amounts, quantities): numeric(15,4)
#   A    amount of the upgrade layouts: numeric(15,4), money on SQL Server
#   P92  decimal(9,2)
H, S, HS = "H", "S", "HS"
V = "V"        # a customer's own sales database (the transfer of loaded store-days)


def T(n):
    return "T%d" % n


ID = T(20)      # user, group, program and other short keys
STORE = T(20)   # store ID
NAME = T(60)
LONG = T(100)
REMARK = T(255)
PATH = T(255)
DATES = [("FileDate", "FD"), ("UpdDate", "D")]

# (table, databases, columns, indexes). RNo comes first in every table and is not listed.
# An index is a list of columns; a text holding "(" is an expression (PostgreSQL only, the other
# dialects take the plain column given after "|"; a second "|" gives SQL Server's, and "-" leaves
# the index out of that dialect).
TABLES = []


def table(name, where, cols, indexes=()):
    TABLES.append((name, where, cols, list(indexes)))


# --- menu and permission framework -------------------------------------------------------------
table("QZ_APSYS", H, [("APID", ID), ("APName", NAME), ("DBServer", NAME), ("DBName", NAME),
                      ("ADOCntStr", T(500)), ("DBPWD", T(255)), ("ServerPath", PATH),
                      ("ClientPath", PATH), ("ClientEXEPath", PATH), ("Remark", REMARK)] + DATES,
      [["APID"]])
table("QZ_MENU", H, [("APID", ID), ("MenuNo", "I"), ("Caption", NAME), ("Remark", REMARK)] + DATES,
      [["APID", "MenuNo"]])
table("QZ_MENUITEM", H, [("APID", ID), ("MenuNo", "I"), ("ItemNo", "I"), ("ProgID", T(30)),
                         ("Remark", REMARK)] + DATES,
      [["APID", "MenuNo", "ItemNo"], ["ProgID"]])
table("QZ_PROG", H, [("APID", ID), ("ProgID", T(30)), ("ProgName", NAME), ("ProgType", T(10)),
                     ("Remark", REMARK)] + DATES,
      [["APID", "ProgID"]])
table("QZ_GRP", H, [("GrpID", ID), ("GrpName", NAME), ("Remark", REMARK)] + DATES, [["GrpID"]])
table("QZ_USER", H, [("GrpID", ID), ("UserID", ID), ("UserName", NAME), ("UserPwd", T(255)),
                     ("LoginWS", T(255)), ("PwdUpdDate", "D"), ("FreezeDate", "D"),
                     ("Remark", REMARK)] + DATES,
      [["UserID"], ["GrpID", "UserID"]])
table("QZ_RIGHT", H, [("GrpID", ID), ("APID", ID), ("ProgID", T(30))]
      + [(f, T(4)) for f in ("RFlag", "AFlag", "DFlag", "UFlag", "QFlag", "PFlag", "CFlag")]
      + [("Remark", REMARK)] + DATES,
      [["GrpID", "ProgID"], ["GrpID", "APID", "ProgID"]])

# --- parameters and audit log ------------------------------------------------------------------
PARAM_COLS = [("ParamID", T(60)), ("ParamName", LONG), ("ParamValue", T(1000)),
              ("Remark", REMARK)] + DATES
table("xxPARAM", H, PARAM_COLS, [["upper(ParamID)|ParamID"]])
table("xxAPLOG", H, [("UserID", ID), ("LoginWS", T(255)), ("ProgID", NAME), ("ActionID", NAME),
                     ("LogMsg", T(1000)), ("Remark", T(500)), ("FileDate", "FD"),
                     ("Action", NAME)],
      [["ProgID", "ActionID", "FileDate"], ["FileDate"], ["UserID"], ["Remark"],
       # The ticket audit rows by the ticket key and by the file key, both exact prefixes: a
       # byte-order range serves them (SQLite compares bytes; SQL Server keeps its left() look-up,
       # as a key of 1000 characters does not fit its indexes).
       ["ProgID", 'left(LogMsg, 200) COLLATE "C"|LogMsg|-'], ['Remark COLLATE "C"|-|-']])
table("xxParam", S, PARAM_COLS, [["ParamID"]])

# --- stores and the headquarters tables --------------------------------------------------------
table("STORE", H, [("ZoneNo", T(12)), ("ListNo", "I"), ("StoreID", STORE), ("StoreMgr", NAME),
                   ("StoreName", NAME), ("CompNo", NAME), ("CompName", NAME), ("UBNo", T(20)),
                   ("IPAddr", NAME), ("GOAL", "N"), ("Remark", REMARK)] + DATES,
      [["StoreID"], ["CompNo"]])
table("storeright", H, [("StoreID", STORE), ("Remark", REMARK)] + DATES, [["StoreID"]])
table("prodfset", H, [("StoreID", STORE), ("Remark", REMARK)] + DATES, [["StoreID"]])
table("VIPPointI", H, [("VIPNo", ID), ("VIPName", NAME), ("ItemType", ID), ("TransDate", "D"),
                       ("Point", "N"), ("Remark", REMARK)] + DATES + [("OldVIPNo", T(15))],
      [["VIPNo"], ["TransDate"]])

CUST_TEXT = T(100)
CUST = [("CustNO", ID), ("CustName", NAME), ("CustSName", NAME), ("CustSex", T(10)),
        ("IDNo", T(20)), ("BirthDate", "D"), ("Tel1", T(30)), ("Tel2", T(30)), ("Mobile", T(30)),
        ("Fax", T(30)), ("IsuDate", "D"), ("FirstDate", "D"), ("GoodThru", "D"), ("LastDate", "D"),
        ("TotalAmt", "N"), ("Point", "N"), ("TPoint", "N"), ("PointValidDate", "D"),
        ("BonusAmt", "N"), ("TBonusAmt", "N"), ("BonusAmtValidDate", "D"), ("CreditAmt", "N"),
        ("RecvAmt", "N"), ("PreAmt", "N"), ("Zip", T(10)), ("BillAddr1", CUST_TEXT),
        ("BillAddr2", CUST_TEXT), ("BNo", T(20)), ("Contact", NAME), ("Dept", NAME),
        ("Title", NAME), ("Principal", NAME), ("OldCustNO", ID), ("ReIsuDate", "D"),
        ("BankID", T(20)), ("BankName", NAME), ("PayDate", "D"), ("DiscRate", "N"),
        ("CSales", NAME), ("Payee", NAME), ("PayType", T(20)), ("PayTermCode", T(20)),
        ("InvType", T(20)), ("PayAddr1", CUST_TEXT), ("PayAddr2", CUST_TEXT),
        ("InvAddr1", CUST_TEXT), ("InvAddr2", CUST_TEXT), ("EMail", CUST_TEXT), ("WWW", CUST_TEXT),
        ("FmComID", STORE), ("CustMark", T(20)), ("Remark1", REMARK), ("Remark2", REMARK),
        ("Remark", REMARK), ("UserID", ID), ("UpdUserID", ID)] + DATES
table("CUST", HS, CUST, [["CustNO"], ["FmComID"]])
# The customer files of the web service that were merged into CUST, so none is merged twice.
# One row per merged file: the unique index makes a second workstation that merges the same file
# at the same time fail its record, so its merge rolls back.
table("WebCustFile", H, [("FileName", T(260)), ("FileSize", "I"), ("FileSHA256", T(64)),
                         ("FileDate", "FD")],
      [["FileName"], ("uq_WebCustFile", ["FileName", "FileSize", "FileSHA256"])])
table("MATORDER", H, [("StoreID", STORE), ("OrderDate", "D"), ("OrderNo", T(30)),
                      ("MatNo", T(24)), ("MatName", NAME), ("Qty", "N"), ("MatPrice", "N"),
                      ("Remark", REMARK)] + DATES,
      [["StoreID", "OrderDate"]])

# --- daily summaries (headquarters; DSALES also in the store databases) -------------------------
SUM_IDX = [["StoreID", "OPDate"], ["OPDate"]]
table("DSALES", HS, [("OPDate", "D"), ("StoreID", STORE)]
      + [(c, "N") for c in ("OrderAmt", "Service", "ItemFreeAmt", "DOAmt", "Discount", "SalesNet",
                            "Tax", "DeductAmt", "PrePayAmt", "NIAmt", "CashOut", "CheckAmt",
                            "ReturnQty", "ReturnAmt", "InvCount", "InvAmt", "CashAmt", "PayAmt1",
                            "PayAmt2", "PayAmt3", "PayAmt4", "PayAmtOther", "CustTotal",
                            "CheckCount", "OrderCount", "TblCount")]
      + [("DeptAmt%02d" % i, "N") for i in range(1, 20)] + [("DeptAmt00", "N")]
      + [("UserID", ID), ("Remark", REMARK)] + DATES, SUM_IDX)
table("KPTYPESUM", H, [("StoreID", STORE), ("OPDate", "D"), ("KPType", T(20)),
                       ("KPTypeDscp", NAME), ("ItemCode", T(30)), ("OrderAmt", "N"),
                       ("Ratio", "N"), ("ItemFreeAmt", "N"), ("Remark", REMARK)] + DATES, SUM_IDX)
table("ORDERSUM", H, [("StoreID", STORE), ("OPDate", "D"), ("ItemCode", T(30)),
                      ("KPType", T(20)), ("KPTypeDscp", NAME), ("ItemName", LONG),
                      ("ItemType", T(20)), ("PriceType", T(20)), ("PriceCap", T(40)),
                      ("Price", "N"), ("Qty", "N"), ("Amt", "N"), ("TypeNo", "I"),
                      ("Remark", REMARK)] + DATES, SUM_IDX)
table("OTHERSUM", H, [("StoreID", STORE), ("OPDate", "D"), ("ShiftID", ID), ("POSID", ID),
                      ("ItemGroup", T(20)), ("ItemName", LONG), ("Qty", "N"), ("Amt", "N"),
                      ("Remark", REMARK)] + DATES, SUM_IDX)
table("PAYSUM", H, [("StoreID", STORE), ("OPDate", "D"), ("ShiftID", ID), ("POSID", ID),
                    ("PayType", T(20)), ("PayCap", T(40)), ("PayCount", "N"), ("PayAmt", "N"),
                    ("Remark", REMARK)] + DATES, SUM_IDX)
table("POSSUM", H, [("StoreID", STORE), ("OPDate", "D"), ("ShiftID", ID), ("POSID", ID),
                    ("OrderAmt", "N"), ("Service", "N"), ("SalesNet", "N"), ("CustTotal", "N"),
                    ("TblCount", "N"), ("Remark", REMARK)] + DATES, SUM_IDX)
table("RPTTIMESUM", H, [("OPDate", "D"), ("StoreID", STORE), ("ListNo", "I"),
                        ("RptTimeName", T(40)), ("OrderAmt", "N"), ("Service", "N"),
                        ("SalesNet", "N"), ("CustTotal", "N"), ("TblCount", "N"),
                        ("CheckCount", "N"), ("Remark", REMARK)] + DATES, SUM_IDX)
table("TBLSUM", H, [("StoreID", STORE), ("OPDate", "D"), ("Remark", REMARK)] + DATES, SUM_IDX)
table("ItemFree", H, [("StoreID", STORE), ("OPDate", "D"), ("Remark", REMARK)] + DATES, SUM_IDX)

# --- store transaction tables (the same columns in both databases: one INSERT text serves both) --
TXN_IDX = [["StoreID", "OPDate"], ["OPDate"]]
table("M_CHECK", HS, [("StoreID", STORE), ("OPDate", "D")]
      + [(c, "N") for c in ("custtotal", "orderamt", "service", "discount", "cashamt", "cardamt",
                            "signamt", "ppayamt", "otheramt", "tax", "checkamt")]
      + [("Remark", REMARK)] + DATES, TXN_IDX)
table("OCHECK", HS, [("StoreID", STORE), ("CheckNo", T(30)), ("OPDate", "D"), ("BillTime", T(20)),
                     ("DelMark", T(4)), ("ShiftID", ID), ("POSID", ID), ("CustTotal", "N"),
                     ("OrderAmt", "N"), ("Service", "N"), ("Discount", "N"), ("Tax", "N"),
                     ("CheckAmt", "N"), ("DeductAmt", "N"), ("CashAmt", "N"), ("PayAmt1", "N"),
                     ("PayAmt2", "N"), ("PayAmt3", "N"), ("PayAmt4", "N"), ("PayType", T(20)),
                     ("VIPNo", ID), ("Remark", REMARK)] + DATES
      + [("PrePayAmt", "A"), ("DOAmt", "A")],
      TXN_IDX + [["CheckNo"]])
table("ORDERH", S, [("StoreID", STORE), ("OrderPID", T(30)), ("CheckNo", T(30)), ("TblNo", "I"),
                    ("AreaNo", "I"), ("OPDate", "D"), ("Remark", REMARK)] + DATES,
      [["OPDate"], ["CheckNo"]])
table("ORDERI", S, [("StoreID", STORE), ("RefCheckNo", T(30)), ("OPDate", "D"),
                    ("ItemCode", T(30)), ("ItemName", LONG), ("ItemType", T(20)),
                    ("RefKPType", T(20)), ("Price", "N"), ("Qty", "N"), ("Amt", "N"),
                    ("PriceType", T(20)), ("PriceCap", T(40)), ("TypeNo", "I"), ("POSID", ID),
                    ("DelMark", T(4)), ("Remark", REMARK)] + DATES,
      [["OPDate"], ["RefCheckNo"]])
table("INVOICE", S, [("StoreID", STORE), ("CheckNo", T(30)), ("InvNO", T(20)), ("InvAmt", "N"),
                     ("DelMark", T(4)), ("OPDate", "D"), ("Remark", REMARK)] + DATES,
      [["OPDate"], ["CheckNo"]])
table("M_SLIP", HS, [("StoreID", STORE), ("OPDate", "D"), ("SlipDate", "D"),
                     ("Remark", REMARK)] + DATES,
      TXN_IDX + [["SlipDate"]])
table("MATRPT", HS, [("StoreID", STORE), ("OPDate", "D"), ("SCDate", "D"), ("MatNo", T(24)),
                     ("MatName", NAME), ("Qty", "N"), ("Remark", REMARK)] + DATES
      + [("Price", "A"), ("SCTime", T(5))],
      TXN_IDX + [["SCDate"]])
table("MATIO", HS, [("StoreID", STORE), ("OPDate", "D"), ("MatNo", T(24)), ("MatName", NAME),
                    ("mattype", T(8)), ("matunit", T(8)), ("matprice", "P92"), ("Qty", "N"),
                    ("Remark", REMARK)] + DATES + [("MatTime", T(5))],
      TXN_IDX)
table("ProdRPT", HS, [("StoreID", STORE), ("ProdDate", "D"), ("ItemName", LONG), ("Qty", "N"),
                      ("Remark", REMARK)] + DATES,
      [["StoreID", "ProdDate"], ["ProdDate"]])
table("ProdH", HS, [("StoreID", STORE), ("OPDate", "D"), ("Remark", REMARK)] + DATES, TXN_IDX)
table("ProdI", HS, [("StoreID", STORE), ("OPDate", "D"), ("Remark", REMARK)] + DATES, TXN_IDX)
table("VCardLog", HS, [("TxnDate", "D"), ("TxnDept", STORE), ("refcheckno", T(30)),
                       ("TxnType", T(20)), ("VIPNo", ID), ("UserID", NAME), ("POSID", ID),
                       ("TxnPoint", "N"), ("Remark", REMARK)] + DATES,
      [["TxnDept", "TxnDate"], ["TxnDate"]])
table("UCardLog", HS, [("opdate", "D"), ("StoreID", STORE), ("Remark", REMARK)] + DATES,
      [["StoreID", "opdate"], ["opdate"]])
table("PUNCHCARD", HS, [("StoreID", STORE), ("OPDate", "D"), ("UserID", ID), ("UserName", NAME),
                        ("POSID", ID), ("workHour", "N")]
      + [("CardTime%d" % i, T(10)) for i in range(1, 7)] + [("Remark", REMARK)] + DATES,
      [["StoreID", "OPDate"], ["OPDate", "UserID"]])
table("PO_H", HS, [("StoreID", STORE), ("Remark", REMARK)] + DATES, [["StoreID"]])
table("PO_I", HS, [("StoreID", STORE), ("Remark", REMARK)] + DATES, [["StoreID"]])
# The rows a store-day file loaded that its day clearing would not find again (rows of another
# day or store, rows of tables without a date column), by their RNo: a reload of the store-day
# deletes them first, and other store-days' clearings leave them alone.
table("DDLoadRow", HS, [("StoreID", STORE), ("OPDate", "D"), ("TableName", T(30)), ("RowNo", "I"),
                        ("FileDate", "FD")],
      [["StoreID", "OPDate"], ["TableName", "RowNo"]])

# --- master data (headquarters, sent to the stores; the same in the store databases) ------------
table("MENUTYPE", HS, [("TypeNo", "I"), ("TypeName", NAME), ("Price1Cap", T(20)),
                       ("Price2Cap", T(20)), ("Price3Cap", T(20)), ("Discount", T(20)),
                       ("Remark", REMARK)] + DATES, [["TypeNo"]])
table("MENUITEM", HS, [("TypeNo", "I"), ("ItemNo", T(20)), ("ItemName", LONG),
                       ("ItemCode", T(30)), ("ItemType", T(20)), ("Price1", "N"), ("Price2", "N"),
                       ("Price3", "N"), ("KPtype", T(20)), ("OpenCode", T(20)),
                       ("ImgFile", PATH), ("Remark", REMARK), ("AvailTime", NAME),
                       ("CtrlFlag", T(20))] + DATES,
      [["TypeNo", "ItemNo"], ["ItemName"]])
table("MENUNOTE", HS, [("TypeNo", "I"), ("ListNo", "I"), ("ItemNote", LONG),
                       ("Remark", REMARK)] + DATES, [["TypeNo", "ListNo"]])
table("MATLIST", HS, [("MatNo", T(24)), ("MatType", T(20)), ("MatName", NAME),
                      ("MatUnit", T(20)), ("MatPrice", "N"), ("Remark", REMARK)] + DATES,
      [["MatNo"], ["MatName"]])
table("MATUSAGE", HS, [("MatName", NAME), ("ItemName", LONG), ("UQty1", "N"), ("UQty2", "N"),
                       ("UQty3", "N"), ("Remark", REMARK), ("StkNo", T(16))] + DATES,
      [["MatName", "ItemName"]])
table("SHIFT", HS, [("ShiftID", ID), ("ShiftName", NAME), ("TimeB", T(10)), ("TimeE", T(10)),
                    ("Remark", REMARK)] + DATES, [["ShiftID"]])
table("RPTTIMESET", HS, [("ListNo", "I"), ("RptTimeName", T(40)), ("TimeB", T(10)),
                         ("TimeE", T(10)), ("Remark", REMARK)] + DATES, [["ListNo"]])
table("xxCODETYPE", HS, [("CodeType", T(30)), ("CodeDscp", NAME), ("SysFlag", T(4)),
                         ("CodeLen", "I")] + DATES, [["CodeType"]])
table("xxCODE", HS, [("CodeType", T(30)), ("Code", T(30)), ("Dscp", LONG),
                     ("Remark", REMARK)] + DATES, [["CodeType", "Code"]])

# --- tables that only the headquarters export names ----------------------------------------------
for name in ("ProdDept", "GoalStore", "GoalDept", "OPCALENDAR", "VoidCard"):
    table(name, H, [("Remark", REMARK)] + DATES)

# --- production plan and tickets: the layouts of the schema upgrade, with its index names ---------
UPGRADE = {}


def upgrade_table(name, pkey, cols, indexes):
    UPGRADE[name] = pkey
    TABLES.append((name, H, cols, indexes))


upgrade_table("PRODPLAN", "PKey_PRODPLAN",
              [("OrderNo", T(20)), ("BatchID", T(2)), ("OrderDate", "Dd"), ("OrderTime", T(5)),
               ("TypeNo", "I"), ("ItemName", T(40)), ("KPType", T(5)), ("FactoryID", T(12)),
               ("Qty", "I"), ("Remark", T(40)), ("StoreID", T(12)), ("FileDate", "FD"),
               ("UpdDate", "D")],
              [("idx_PRODPLAN1", ["FactoryID"]), ("idx_PRODPLAN2", ["StoreID"]),
               ("idx_PRODPLAN3", ["OrderDate", "BatchID"])])
upgrade_table("TK_C", "PKeyTK_C",
              [("CSNO", T(20)), ("TKType", T(20)), ("TKDscp", T(20)), ("TKNoB", T(20)),
               ("TKNoE", T(20)), ("TKDate", "Dd"), ("TKValidDate", "Dd"), ("TKCount", "I"),
               ("TKCountU", "I"), ("TKCountD", "I"), ("TKPrice", "A"), ("StoreID", T(12)),
               ("Remark", T(40)), ("FileDate", "FD"), ("UpdDate", "D")],
              [("idx_TK_C1", ["CSNO"]), ("idx_TK_C2", ["StoreID"]),
               ("idx_TK_C3", ["StoreID", "TKNoB", "TKNoE"])])
upgrade_table("TK_H", "PKeyTK_H",
              [("CSNO", T(20)), ("TKBatch", T(20)), ("TKType", T(20)), ("TKDscp", T(20)),
               ("TKNoB", T(20)), ("TKNoE", T(20)), ("TKDateS", "Dd"), ("TKValidDate", "Dd"),
               ("TKCount", "I"), ("TKPrice", "A"), ("TKAmt", "A"), ("TKCust", T(20)),
               ("TEL1", T(20)), ("TEL2", T(20)), ("Mobile", T(15)), ("Zip", T(5)),
               ("ADDR1", T(40)), ("ADDR2", T(40)), ("StoreID", T(12)), ("Remark", T(40)),
               ("FileDate", "FD"), ("UpdDate", "D")],
              [("idx_TK_H1", ["TKBatch"]), ("idx_TK_H2", ["StoreID"]),
               ("idx_TK_H3", ["StoreID", "TKNoB", "TKNoE"])])
upgrade_table("TK_I", "PKeyTK_I",
              [("CSNO", T(20)), ("TKBatch", T(20)), ("TKType", T(20)), ("TKNo", T(20)),
               ("TKPrice", "A"), ("TKDateS", "Dd"), ("TKDateU", "Dd"), ("TKDateE", "Dd"),
               ("DelMark", T(4)), ("CheckNo", T(20)), ("UStoreID", T(12)), ("EStoreID", T(12)),
               ("StoreID", T(12)), ("TKRemark", T(40)), ("FileDate", "FD"), ("UpdDate", "D")],
              [("idx_TK_I1", ["TKBatch"]), ("idx_TK_I2", ["TKNo"]),
               ("idx_TK_I3", ["CSNO", "TKBatch"])])

# --- a customer's sales database: what the transfer of loaded store-days writes ----------------
SALES_FIGURES = [("RestaAmt", "N"), ("BistroAmt", "N"), ("SWAmt", "N"), ("ReataCustCount", "I"),
                 ("SWCustCount", "I"), ("BistroCustCount", "I")]
table("StoreSales", V, [("Store", STORE), ("StoreID", STORE), ("OPDate", "D")] + SALES_FIGURES
      + [("FileDate", "FD")], [["Store", "OPDate"], ["StoreID", "OPDate"]])
table("SalesTotal", V, [("Store", STORE), ("OPDate", "D")] + SALES_FIGURES + [("FileDate", "FD")],
      [["Store", "OPDate"]])
table("SalesDetail", V, [("OPDate", "D"), ("Store", STORE), ("POSID", T(20)), ("StorePOS", T(40)),
                         ("ItemCode", T(30)), ("ItemName", LONG), ("ItemType", T(20)),
                         ("Qty", "N"), ("Price", "N"), ("OriginalPrice", "N"), ("Amt", "N"),
                         ("InvNo", T(20)), ("InvYear", T(4)), ("InvDate", T(8)), ("InvTime", T(6)),
                         ("InvDateTime", T(14)), ("CustNo", ID), ("CustMark", T(20)),
                         ("KPType", T(20)), ("Remark", STORE), ("FileDate", "FD")],
      [["OPDate", "Remark"]])


# --- rendering -----------------------------------------------------------------------------------
SQLITE_NOW = "(strftime('%Y/%m/%d %H:%M:%S','now','localtime'))"


def coltype(kind, dialect):
    if kind.startswith("T"):
        n = int(kind[1:])
        return {"pg": "varchar(%d)" % n, "sqlite": "VARCHAR(%d) COLLATE NOCASE" % n,
                "mssql": "nvarchar(%d)" % n}[dialect]
    if kind in ("D", "Dd", "FD"):
        base = {"pg": "date" if kind == "Dd" else "timestamp",
                "sqlite": "DATETIME COLLATE ZELDATE", "mssql": "datetime"}[dialect]
        if kind == "FD":
            base += {"pg": " NULL DEFAULT now()", "sqlite": " NULL DEFAULT " + SQLITE_NOW,
                     "mssql": " NULL DEFAULT getdate()"}[dialect]
        return base
    if kind == "I":
        return {"pg": "integer", "sqlite": "INTEGER", "mssql": "int"}[dialect]
    if kind == "N":
        return {"pg": "numeric(15,4)", "sqlite": "NUMERIC(15,4)", "mssql": "numeric(15,4)"}[dialect]
    if kind == "A":
        return {"pg": "numeric(15,4)", "sqlite": "NUMERIC(15,4)", "mssql": "money"}[dialect]
    if kind == "P92":
        return {"pg": "decimal(9,2)", "sqlite": "DECIMAL(9,2)", "mssql": "decimal(9,2)"}[dialect]
    raise ValueError(kind)


def index_list(name, indexes):
    out = []
    for i, ix in enumerate(indexes, 1):
        if isinstance(ix, tuple):
            out.append(ix)
        else:
            out.append(("idx_%s%d" % (name, i), ix))
    return out


def render_table(name, cols, indexes, dialect):
    key = {"pg": "serial PRIMARY KEY", "sqlite": "INTEGER PRIMARY KEY",
           "mssql": "int IDENTITY (1, 1) NOT NULL"}[dialect]
    lines = ["  RNo %s" % key]
    for c, kind in cols:
        t = coltype(kind, dialect)
        lines.append("  %s %s" % (c, t) if kind == "FD" else "  %s %s NULL" % (c, t))
    if dialect == "mssql":
        pkey = UPGRADE.get(name, "PK_" + name)
        lines.append("  CONSTRAINT [%s] PRIMARY KEY ([RNo])" % pkey)
    if dialect == "mssql":
        out = ["IF OBJECT_ID(N'dbo.%s', N'U') IS NULL" % name, "CREATE TABLE " + name + " ("]
    else:
        out = ["CREATE TABLE IF NOT EXISTS " + name + " ("]
    out += [",\n".join(lines), ");"]
    for ixname, ixcols in index_list(name, indexes):
        parts = []
        for c in ixcols:
            expr, _, plain = c.partition("|")
            plain, _, mssql = plain.partition("|")
            if dialect == "mssql" and mssql:
                plain = mssql
            parts.append(expr if dialect == "pg" or not plain else plain)
        if "-" in parts:
            continue
        kind = "UNIQUE INDEX" if ixname.startswith("uq_") else "INDEX"
        if dialect == "mssql":
            out.append("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'%s')" % ixname)
            out.append("  CREATE %s %s ON %s (%s);" % (kind, ixname, name, ", ".join(parts)))
        else:
            out.append("CREATE %s IF NOT EXISTS %s ON %s (%s);" % (kind, ixname, name, ", ".join(parts)))
    return "\n".join(out)


def tables_for(kind):
    return [t for t in TABLES if kind in t[1]]


OPDATE_ROW = ("INSERT INTO xxParam (ParamID, ParamName, ParamValue, Remark)\n"
              "  SELECT 'OPDATE', '', '', '' WHERE NOT EXISTS "
              "(SELECT 1 FROM xxParam WHERE ParamID = 'OPDATE');")

GENERATED = "-- Written by makeschema.py from its table list; change the list there, not this file.\n"


OUT = HERE


def write(name, text, newline="\n"):
    with open(os.path.join(OUT, name), "w", newline=newline, encoding="utf-8") as f:
        f.write(text)


def pg_script(kind, title):
    body = [
        "-- %s" % title,
        GENERATED.rstrip("\n"),
        "-- Every statement must succeed: psql stops at the first error and exits with code 3, and",
        "-- the whole script is one transaction, so a failed run leaves no table behind.",
        "\\set ON_ERROR_STOP on",
        "SET client_encoding = 'UTF8';",
        "SET client_min_messages = warning;",
        "BEGIN;",
        "",
    ]
    for name, _, cols, idx in tables_for(kind):
        body.append(render_table(name, cols, idx, "pg"))
        body.append("")
    if kind == S:
        body.append("-- The store's operating date: the loaders only ever update this row.")
        body.append(OPDATE_ROW)
        body.append("")
    body.append("COMMIT;")
    return "\n".join(body) + "\n"


def sqlite_script(kind, title):
    body = [
        "-- %s" % title,
        GENERATED.rstrip("\n"),
        "-- Plain SQL, one statement per \";\" at a line end. Apply it through zel::Connection",
        "-- (Provider=Microsoft.Jet.OLEDB.4.0), which registers the ZELDATE collation of the date",
        "-- columns; the sqlite3 shell does not know that collation. Text compares without regard",
        "-- to case, as in the Access databases this file stands in for.",
        "",
    ]
    for name, _, cols, idx in tables_for(kind):
        body.append(render_table(name, cols, idx, "sqlite"))
        body.append("")
    if kind == S:
        body.append(OPDATE_ROW)
        body.append("")
    return "\n".join(body)


def mssql_tables(kind):
    body = []
    for name, _, cols, idx in tables_for(kind):
        body.append(render_table(name, cols, idx, "mssql"))
        body.append("GO")
    return body


def mssql_hq():
    body = [
        "-- setZEL.sql: the headquarters database [ZEL] on SQL Server, run by setZEL.bat (sqlcmd -b).",
        GENERATED.rstrip("\n"),
        "-- The password of the login QZSA comes from the scripting variable QZSAPassword, which",
        "-- setZEL.bat takes from the caller's environment; it is only used when the login is missing.",
        ":on error exit",
        "IF SUSER_ID(N'QZSA') IS NULL",
        "  CREATE LOGIN [QZSA] WITH PASSWORD = N'$(QZSAPassword)', CHECK_POLICY = OFF;",
        "GO",
        "-- The store editor makes the stores' databases signed in as QZSA.",
        "ALTER SERVER ROLE [dbcreator] ADD MEMBER [QZSA];",
        "GO",
        "IF DB_ID(N'ZEL') IS NULL",
        "  CREATE DATABASE [ZEL];",
        "GO",
        "ALTER AUTHORIZATION ON DATABASE::[ZEL] TO [QZSA];",
        "GO",
        "USE [ZEL];",
        "GO",
    ] + mssql_tables(H)
    return "\n".join(body) + "\n"


def mssql_store():
    body = [
        "-- setVKSQL.sql: template of one store database on SQL Server. The store editor and the",
        "-- setup tool write it out as genStoreDB.sql with every [DataBaseName] replaced by the",
        "-- database code; setVKSQL.bat runs that file (sqlcmd -b).",
        GENERATED.rstrip("\n"),
        ":on error exit",
        "CREATE DATABASE [[DataBaseName]];",
        "GO",
        "ALTER AUTHORIZATION ON DATABASE::[[DataBaseName]] TO [QZSA];",
        "GO",
        "USE [[DataBaseName]];",
        "GO",
    ] + mssql_tables(S) + [OPDATE_ROW, "GO"]
    return "\n".join(body) + "\n"


if __name__ == "__main__":
    # "--out DIR" writes the files elsewhere (the tests compare them with the ones here).
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        OUT = sys.argv[2]
    write("genZELTable.sql", pg_script(H, "genZELTable.sql: the tables of the headquarters database "
                                          "(run by psql as QZSA inside it)."))
    write("genTable.sql", pg_script(S, "genTable.sql: the tables of a store database "
                                       "(run by psql as QZSA inside it)."))
    write("sqliteZEL.sql", sqlite_script(H, "sqliteZEL.sql: the headquarters database on SQLite."))
    write("sqliteStore.sql", sqlite_script(S, "sqliteStore.sql: a store database on SQLite."))
    # SQL Server scripts are run by sqlcmd on Windows-style servers: CR LF line ends.
    write("setZEL.sql", mssql_hq(), "\r\n")
    write("setVKSQL.sql", mssql_store(), "\r\n")
    write("genSalesTable.sql", pg_script(V, "genSalesTable.sql: the tables of a customer's sales "
                                            "database that the transfer of loaded store-days writes."))
