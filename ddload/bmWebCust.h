#pragma once
// The web-customer step of a load run: the customer files of the web service are fetched from
// its FTP server into a local folder and merged into the headquarters table CUST.
//
// Each file is merged in one transaction on gCnn and recorded in WebCustFile (name, size,
// SHA-256), so a file already merged (the same name and content) is never merged again, and a
// file that fails part-way leaves the customers as they were and is read again from its start at
// the next run. Every run still fetches every file the server offers.
#include <QString>

namespace zel {

class StatusPanel;
class Connection;

// The FTP account of the web service, from xxPARAM: WebCustHost ("host" or "host:port"; port 21
// when none is given), WebCustUser and WebCustPWD (enciphered with the foundation's password
// cipher, deciphered here).
struct WebCustAccount
{
    QString host;
    QString user;
    QString password;
};
WebCustAccount readWebCustAccount();

// Fetches the customer files into localDir and merges every customer file lying there; shows the
// number of files found on elaMsg. True when the download succeeded and every local file was
// offered to LoadWebCustFile.
bool LoadWebCustData(const QString& LocalDir, StatusPanel* elaMsg = nullptr);

// Merges one customer file (Dir + FileName) into CUST on gCnn and moves it into Dir's LOG
// subfolder. True when the file was merged (or had been merged before: then it is only moved),
// False when it is missing or its merge failed (nothing of it is kept then).
bool LoadWebCustFile(const QString& Dir, const QString& FileName);

// The table that records the merged files (in the creation scripts); made here when a database
// of an earlier version lacks it.
void ensureWebCustFileTable(Connection& cnn);

} // namespace zel
