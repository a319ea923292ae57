#pragma once
// The setup tool's table text work: whole tables of a database written to and read from a
// folder of table text files, one file per table named after it, and the headquarters export set
// with the ticket files that the stores fetch from the FTP root.
#include "platform/AdoConnection.h"

#include <QString>
#include <functional>

namespace zel {

class StatusPanel;

// A line of the tool's log grid: kind of action, message.
using ToolLog = std::function<void(const QString& kind, const QString& msg)>;

// Writes the table (rows of pvWhere, a text put before the ordering, when given) in RNo order
// to pvPath + pvTable + ".TXT": the bytes SaveRST2CSV writes, read and written in batches, under
// a temporary name that is renamed into place when whole, readable by its owner only (the set
// holds stored passwords). Any other spelling of that file name in the folder goes. pvMsg gets
// the outcome: "指定的目錄不存在", "無法開啟,Table:" + T (the query failed), "無資料,Table:" + T
// (no rows: no file, result true), "轉檔失敗,Table:" + T, or T + "成功轉出文字檔" (true). A
// failure leaves no file of that name.
bool ExportData(const ConnectionPtr& conn, const QString& pvPath, const QString& pvTable, QString& pvMsg,
                const QString& pvWhere = QString());

// Replaces the rows of the table named by the file (pvFileName without its extension, a plain
// name that the catalogue holds) with the rows of pvPath + pvFileName, emptying and loading it
// in one transaction: any failure leaves the table as it was. pvMsg: empty (folder missing),
// "沒有指定的資料表,Table:" + T (nothing touched), "無法轉入資料,Table :" + T, or
// "轉入" + T + "資料,筆數:" + n (true).
bool ImportData(const ConnectionPtr& conn, const QString& pvPath, const QString& pvFileName, QString& pvMsg);

// Inserts every row of the table text file into pvTable (an RNo column at any position, in any
// letter case and quoting, is left out with its values); pCnt gets the number of data lines.
// Names and values pass the checks of LoadTextToDB. The first bad or refused line is reported
// under "LoadDataToDB" with its line number and gives false, pCnt unchanged. Inside a
// transaction of the caller a failure leaves it to be rolled back (on PostgreSQL it is aborted).
bool LoadDataToDB(const QString& pvFile, const QString& pvTable, const ConnectionPtr& conn, long& pCnt);

// The headquarters export set into pvPath (tables 1 to 32: the framework, the master data, the
// store and customer tables, the production plan and the ticket tables, each of the last four
// when it exists, the tickets limited by EXPORT_TK_RANGE), then the ticket files for the stores
// in the folder TK under the FTP root. Each outcome shows on the panel; failures, the ticket
// files' texts and a missing FTP root or ticket folder also go to the log (kind "資料轉出").
void ExportZELData(const ConnectionPtr& conn, const QString& pvPath, StatusPanel* elaMsg,
                   const ToolLog& log = {});
// The stores' TK_H.txt and TK_I.txt in the ticket folder pvPath: tickets valid on or after the
// day 100 days ago. Its texts go to the log.
void ExportTKDownloadFile(const ConnectionPtr& conn, const QString& pvPath, const ToolLog& log = {});
// PO_H and PO_I into pvPath; a failed table also goes to the log.
void ExportPOData(const ConnectionPtr& conn, const QString& pvPath, StatusPanel* elaMsg,
                  const ToolLog& log = {});

// The FTP root of the ticket files: the setting FTPRoot of application ZEL, section ZELUpdate;
// when unset, section ZEL (the headquarters program's own); else "D:\FTPDIR".
QString ExportFTPRoot();
// The filter of the ticket tables: " where filedate >= " + the day EXPORT_TK_RANGE days ago,
// when that parameter's number is above 0; empty otherwise.
QString TicketRangeFilter();

} // namespace zel
