// The setup tool's data buttons: the folder of table text files, the headquarters export set
// into it and the import of every table text file in it.
#include "setup/fmZELUpdate.h"

#include "dialogs/FormChrome.h"
#include "dialogs/frmSure.h"
#include "foundation/Globals.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basVS.h"
#include "platform/StatusPanel.h"
#include "platform/WinPath.h"
#include "setup/bmZELIO.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

namespace zel {

namespace {

// Both data runs start from the path in txtPath: dataFolder checks it, DataRun announces the run,
// locks the window and connects, and the export or import routines then work through the shared
// gCnn. gMsg carries the latest status text to both the status panel and the log. An exception
// that reaches a handler's catch goes to ErrorReport under that handler's name.
const QString kTransferOut = QStringLiteral("資料轉出");
const QString kTransferIn = QStringLiteral("資料轉入");

// Does nothing when there is no connection or it is already closed, so it may follow a run that
// never connected.
void closeMainConnection()
{
    runStep(OnError::Ignore, QString(), [] {
        if (gCnn && gCnn->isOpen())
            gCnn->Close();
    });
}

// A data run: its start message shown and logged, the window disabled with the hourglass pointer
// until the run ends (however it ends), then the main connection opened.
class DataRun
{
public:
    DataRun() = default;
    // A copy would enable the window again in its own destructor while the first run was still
    // going.
    DataRun(const DataRun&) = delete;
    DataRun& operator=(const DataRun&) = delete;
    ~DataRun()
    {
        // m_window is still null when start was never reached, so a run given up early leaves the
        // window alone. m_busy is released after this body, as members are destroyed last.
        if (m_window)
            m_window->setEnabled(true);
    }
    bool start(fmZELUpdate& w, const QString& kind, const QString& msg)
    {
        gMsg = msg;
        DispElaMsg(w.elaMsg, gMsg);
        w.WriteFGLog(kind, gMsg);
        // Stored before the window is disabled and the connection tried, so the destructor undoes
        // the lock even when ConnectServer fails or throws.
        m_window = &w;
        w.setEnabled(false);
        m_busy = std::make_unique<BusyPointer>();
        if (!w.ConnectServer(kind))
            return false;
        // Lets the start message and the disabled window be painted before the long work blocks
        // the event loop.
        QApplication::processEvents();
        return true;
    }

private:
    QWidget* m_window = nullptr;
    std::unique_ptr<BusyPointer> m_busy;
};

} // namespace

QString fmZELUpdate::dataFolder()
{
    const QString path = txtPath->text();
    // An empty box and a missing folder both give an empty string, which callers take as "stop"; a
    // message is shown just for the missing folder.
    if (path.isEmpty())
        return QString();
    if (!DirExists(path)) {
        DispElaMsg(elaMsg, QStringLiteral("選擇的目錄不存在"));
        return QString();
    }
    return AddSep(path, QStringLiteral("\\"));
}

void fmZELUpdate::cmdSelectPath_Click()
{
    try {
        gDlgOwner = this;
        gDlgTitle = QStringLiteral("選擇轉出目錄");
        gDlgFlags = 1;
        const QString folder = BrowseFolder();
        // The box changes only for a folder that exists; otherwise the former path stays in it.
        if (DirExists(folder))
            txtPath->setText(folder);
        else
            DispElaMsg(elaMsg, QStringLiteral("選擇的目錄不存在"));
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdSelectPath_Click"));
    }
}

void fmZELUpdate::cmdExportZELData_Click()
{
    // Declared outside the try block, so the window stays disabled until ErrorReport has returned
    // as well.
    DataRun run;
    try {
        const QString folder = dataFolder();
        if (folder.isEmpty())
            return;
        if (!run.start(*this, kTransferOut, QStringLiteral("開始轉出資料,請稍待...")))
            return;
        const ToolLog log = [this](const QString& kind, const QString& msg) { WriteFGLog(kind, msg); };
        ExportZELData(gCnn, folder, elaMsg, log);
        ExportPOData(gCnn, folder, elaMsg, log);
        closeMainConnection();
        gMsg = QStringLiteral("轉出資料完成");
        DispElaMsg(elaMsg, gMsg);
        WriteFGLog(kTransferOut, gMsg);
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdExportZELData_Click"));
    }
}

void fmZELUpdate::cmdImportZELData_Click()
{
    DataRun run;
    // A return inside the lambda leaves just the lambda, so this flag carries the user's refusal
    // out to the handler.
    bool cancelled = false;
    try {
        [&] {
            const QString folder = dataFolder();
            if (folder.isEmpty())
                return;
            // Every table named by a file is emptied before its rows are loaded.
            if (!frmSure::instance().SHOWMSG(fvDBName +
                                                 QStringLiteral("資料庫中與資料檔同名的資料表將先清空再轉入, "
                                                                "是否繼續作業?"),
                                             QStringLiteral("訊息視窗"), QStringLiteral("Y"), nullptr,
                                             QStringLiteral("確定"), QStringLiteral("取消"))) {
                cancelled = true;
                return;
            }
            if (!run.start(*this, kTransferIn, QStringLiteral("開始轉入資料,請稍待...")))
                return;
            // The filter ignores case, so "item.txt" is taken too, and sorting without case puts
            // "a.txt" before "B.TXT".
            const QStringList files =
                QDir(resolvePath(folder))
                    .entryList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
            for (const QString& file : files) {
                // Each file is a step of its own: a failure is reported for that file and the loop
                // goes on to the next.
                runStep(OnError::Report, QStringLiteral("fmZELUpdate_cmdImportZELData_Click"), [&] {
                    ImportData(gCnn, folder, file, gMsg);
                    DispElaMsg(elaMsg, gMsg);
                    WriteFGLog(kTransferIn, gMsg);
                    QApplication::processEvents();
                });
            }
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdImportZELData_Click"));
    }
    if (cancelled) {
        DispElaMsg(elaMsg, QStringLiteral("取消轉入資料"));
        return;
    }
    runStep(OnError::Report, QStringLiteral("fmZELUpdate_cmdImportZELData_Click"), [this] {
        gMsg = QStringLiteral("資料轉入完成");
        DispElaMsg(elaMsg, gMsg);
        WriteFGLog(kTransferIn, gMsg);
    });
    // Also reached after a caught exception. A cancelled run has returned above, before it could
    // open a connection.
    closeMainConnection();
}

} // namespace zel
