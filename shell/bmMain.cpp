/*
 * Brings the program up and takes it down again: RunZEL checks the code page, calls Main, runs the
 * event loop and releases what is open. Main passes through StartUp, which takes the single-copy
 * lock, reads the parameter file, connects gCnn and tries the self-update, and then loads the main
 * window. The order matters because later steps read globals set by earlier ones, such as
 * gIniFile, gDBPwd and gConnStrNoPwd. A start that is refused after the lock was taken gives the
 * lock back. EndProgram is the way out from inside event handlers, where control does not return
 * to RunZEL.
 */
#include "shell/bmMain.h"

#include "dialogs/frmMsg.h"
#include "foundation/UpdateSignature.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basMsg.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "shell/frmMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QSysInfo>
#include <memory>

namespace zel {

namespace {

const QString kParam = QStringLiteral("PARAM");
const QString kCrLf = QStringLiteral("\r\n");

// Holds the lock for as long as the program runs; destroying the object unlocks and removes the
// lock file.
std::unique_ptr<QLockFile> s_instanceLock;

// Leaves the text in gMsg as well, so the global holds the last notice shown.
void notice(const QString& text, double seconds)
{
    gMsg = text;
    frmMsg::instance().SHOWMSG(gMsg, seconds);
}

// The workstation name: PARAM/LoginWS of the parameter file, else the host's short name in
// upper case.
QString workstationName()
{
    QString ws = ReadINI(gIniFile, kParam, QStringLiteral("LoginWS")).trimmed();
    // A host name such as "pc01.shop.local" gives "PC01". A name from the parameter file keeps its
    // letter case, which counts when handleDatagram compares gLoginWS.
    if (ws.isEmpty())
        ws = GetPCName().section(QLatin1Char('.'), 0, 0).toUpper();
    return ws;
}

// Returns the raw digest of 32 bytes, not hex text, to be compared with the entry of the signed
// list. An unreadable file throws, which UpdateQZMENU turns into a logged refusal.
QByteArray fileSha256(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read ") + path, 53);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// The file of `dir` named `name` or `name` without ".EXE" (letter case ignored); empty if none.
QString findProgramFile(const QString& dir, const QString& name)
{
    const QString bare = name.endsWith(QStringLiteral(".EXE"), Qt::CaseInsensitive) ? name.left(name.size() - 4) : name;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files);
    // The wanted name is the outer loop, so "ZEL.EXE" wins over "ZEL" when the folder holds both,
    // whatever order the entries come in.
    for (const QString& wanted : {name, bare})
        for (const QFileInfo& fi : entries)
            if (fi.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
                return fi.absoluteFilePath();
    return QString();
}

} // namespace

QString ProgramFolder()
{
    if (!gIniFile.isEmpty())
        return GetPath(gIniFile);
    return AppPath();
}

void EndProgram()
{
    if (gEndProgramHook) {
        gEndProgramHook();
        return;
    }
    // std::exit runs the static destructors while Qt SQL's state goes with them: no connection
    // may be left for them.
    ReleaseConnections();
    releaseSingleInstance();
    std::exit(0);
}

// The lock file for "zelmenu" is ".ZELMENU.lock" in the given folder. The name is upper-cased so
// that different spellings of the program name meet at the same lock.
bool acquireSingleInstance(const QString& dir, const QString& programName)
{
    auto lock = std::make_unique<QLockFile>(dir + QStringLiteral("/.") + programName.toUpper() +
                                            QStringLiteral(".lock"));
    // With 0 no lock counts as stale because of its age. Qt's default of 30 seconds is too short
    // for a lock that is held during the whole session.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // Stored only once the lock is held, so a refused attempt leaves s_instanceLock as it was.
    s_instanceLock = std::move(lock);
    return true;
}

void releaseSingleInstance()
{
    s_instanceLock.reset();
}

// Steps wrapped in step() report their error and let the start go on; the checks between them end
// it. Ended means that the lock is not held by this start and the caller must let the program
// finish.
StartOutcome StartUp(const QString& programDir, const QString& programName)
{
    const QString proc = QStringLiteral("Sub Main");
    auto step = [&](auto&& f) { return runStep(OnError::Report, proc, f); };

    gZELMode = true;
    gProgramName = programName;
    // Comes before the parameter file is touched. Nothing has been acquired at this point, so the
    // refusal returns directly instead of through ended().
    if (!acquireSingleInstance(programDir, programName)) {
        sys().beep();
        return StartOutcome::Ended;
    }
    auto ended = [] {
        releaseSingleInstance();
        return StartOutcome::Ended;
    };

    // UpdateQZMENU looks for the running program file in the current folder, so this has to come
    // before the self-update.
    step([&] { QDir::setCurrent(programDir); });
    const QString iniName = programName + QStringLiteral(".INI");
    // From here on ProgramFolder answers with the folder of this file.
    gIniFile = programDir + QStringLiteral("/") + iniName;
    if (!FileExists(gIniFile)) {
        notice(QStringLiteral("找不到啟動參數檔:") + gIniFile, 5);
        return ended();
    }
    gAppTitle = programName;
    QCoreApplication::setApplicationName(programName);

    step([&] {
        InitGlobal(iniName, programDir);
        gLoginWS = workstationName();
    });
    step([&] { InitMsgDB(); });

    QString dbName = ReadINI(gIniFile, kParam, QStringLiteral("QZMENU")).toUpper();
    if (dbName.isEmpty())
        dbName = QStringLiteral("JWHMENU");

    QString kind = ReadINI(gIniFile, kParam, QStringLiteral("DBProvider")).toUpper();
    bool ask = kind.isEmpty();
    // Repeats until the kind is JET, SQL or PGSQL. An unsupported kind, from the file or typed, is
    // announced and asked for again; an empty answer ends the start.
    for (;;) {
        if (ask) {
            kind = sys().inputBox(QStringLiteral("指定主選單資料庫類別") + kCrLf + QStringLiteral("  SQL: MS SQLserver") +
                                      kCrLf + QStringLiteral("  JET: MS Access資料庫"),
                                  QStringLiteral("設定參數(DBProvider)"), QStringLiteral("SQL"))
                       .toUpper();
            WriteINI(gIniFile, kParam, QStringLiteral("DBProvider"), kind);
        }
        if (kind == QLatin1String("JET") || kind == QLatin1String("SQL") || kind == QLatin1String("PGSQL"))
            break;
        if (kind.isEmpty()) {
            notice(QStringLiteral("必須指定主選單資料庫類別"), 3);
            return ended();
        }
        notice(QStringLiteral("主選單資料庫類別不支援(") + kind + QStringLiteral(")"), 3);
        ask = true;
    }

    QString source = ReadINI(gIniFile, kParam, QStringLiteral("DBSource"));
    if (source.isEmpty()) {
        QString prompt, def;
        if (kind == QLatin1String("SQL")) {
            prompt = QStringLiteral("請輸入SQL伺服器名稱(SQL)");
            def = QStringLiteral("NTServerName");
        } else if (kind == QLatin1String("JET")) {
            prompt = QStringLiteral("請輸入主選單MDB檔存放主機路徑");
            def = QStringLiteral(".\\") + programName + QStringLiteral(".MDB");
        } else {
            prompt = QStringLiteral("請輸入資料庫伺服器位置(IP)");
            def = QStringLiteral("DB server IP");
        }
        source = sys().inputBox(prompt, QStringLiteral("指定主選單資料庫"), def);
        if (source.isEmpty()) {
            notice(QStringLiteral("必須指定主選單資料庫(DBSource)"), 3);
            return ended();
        }
        // A typed file path keeps its case (file names on disk do); server names are upper-cased.
        if (kind != QLatin1String("JET"))
            source = source.toUpper();
        WriteINI(gIniFile, kParam, QStringLiteral("DBSource"), source);
    }

    // The stored password is in ciphered form, and this call turns it into the clear text that the
    // connection string needs. The default takes the same path, so DefaultDBPwd has to supply the
    // ciphered form too.
    step([&] {
        QString pwd = ReadINI(gIniFile, kParam, QStringLiteral("DBPWD"));
        if (pwd.isEmpty())
            pwd = DefaultDBPwd();
        gDBPwd = Encrypt(pwd, CipherKey());
    });

    // Each form ends with its password key and an equals sign, so appending gDBPwd completes it.
    // The part without the password is kept apart because it is shown to the user, here on failure
    // and in frmMenu.
    if (kind == QLatin1String("JET"))
        gConnStrNoPwd = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + source +
                        QStringLiteral(";Jet OLEDB:Database Password=");
    else if (kind == QLatin1String("PGSQL"))
        gConnStrNoPwd = QStringLiteral("DRIVER={PostgreSQL Unicode};PORT=5432;SERVER=") + source +
                        QStringLiteral(";DATABASE=") + dbName + QStringLiteral(";UID=QZSA;PWD=");
    else {
        gConnStrNoPwd = QStringLiteral("Provider=SQLOLEDB;Data Source=") + source + QStringLiteral(";Initial Catalog=") +
                        dbName + QStringLiteral(";User ID=qzsa;Password=");
        notice(QStringLiteral("測試與資料庫連線, 請稍候.."), 1);
    }
    gConnStr = gConnStrNoPwd + gDBPwd;
    if (!ConnectADO(gConnStr, gCnn)) {
        notice(QStringLiteral("連線失敗. 請檢查INI檔設定(GCNT)..") + kCrLf + gConnStrNoPwd, 3);
        return ended();
    }
    step([&] { SetDBType(); });

    bool replaced = false;
    step([&] {
        QString updatePath;
        if (!getParamValue(QStringLiteral("QZMENUUpdatePath"), updatePath) || updatePath.isEmpty())
            return;
        if (!DirExists(updatePath)) {
            notice(QStringLiteral("無法存取") + programName + QStringLiteral("程式更新路徑:") + updatePath, 2.5);
            return;
        }
        // A failure with the accompanying files is announced but does not keep the program file
        // itself from being tried.
        if (!UpdateDirFiles(updatePath, programDir))
            notice(QStringLiteral("更新") + programName + QStringLiteral("程式相關檔案失敗:") + updatePath, 2);
        replaced = UpdateQZMENU(updatePath, programDir);
    });
    // The process still runs the old program file, so the user is asked to start again.
    if (replaced) {
        sys().messageBox(QStringLiteral("啟動程式更新, 請重新執行本程式"), vbOKOnly, MsgIcon::Information, gAppTitle);
        return ended();
    }

    if (gCustName.isEmpty())
        gCustName = QStringLiteral("NORQ-QZMENU");
    return StartOutcome::Shown;
}

bool Main()
{
    return Main(programDir(), programName());
}

// False also covers a refused login, because Form_Load returns false for it.
bool Main(const QString& programDir, const QString& programName)
{
    if (StartUp(programDir, programName) == StartOutcome::Ended)
        return false;
    frmMenu& menu = frmMenu::instance();
    if (!menu.Form_Load())
        return false;
    menu.showMaximized();
    return true;
}

int RunZEL(const QString& programDir, const QString& programName)
{
    QString problem;
    if (!ansi::selfCheck(&problem)) {
        QMessageBox::critical(nullptr, QStringLiteral("ZEL"), problem);
        return 1;
    }
    locale::installUiLanguage();
    // Stays 0 when Main refuses, so a refused start or login is not an error exit; only the failed
    // code page check returns 1.
    int code = 0;
    if (Main(programDir, programName))
        code = QApplication::exec();
    // A refused start or login, and the end of the event loop, come back here with the main
    // connection (and the login's) still open.
    ReleaseConnections();
    releaseSingleInstance();
    return code;
}

// Compares the two program files, checks the new one against the signed list, moves the running
// file aside and copies the new one into its place. False means that nothing was installed: no
// file, same time, no key, or an error, which is logged.
bool UpdateQZMENU(const QString& updatePath, const QString& programPath)
{
    bool result = false;
    try {
        const QString name = gProgramName.isEmpty() ? programName() : gProgramName;
        const QString sourceDir = resolvePath(updatePath);
        const QString source = findProgramFile(sourceDir, name.toUpper() + QStringLiteral(".EXE"));
        const QString target = findProgramFile(QDir::currentPath(), name + QStringLiteral(".EXE"));
        if (source.isEmpty() || target.isEmpty())
            return false;
        const QFileInfo src(source), tgt(target);
        // Times are tested for equality, not for newer, so putting an older program into the
        // update folder installs that one.
        if (src.lastModified() == tgt.lastModified())
            return false;
        // Only a file that the folder's signed list vouches for is installed.
        const QByteArray key = updatePublicKey();
        if (key.isEmpty())
            return false;
        const QList<UpdateListEntry> list = readSignedUpdateList(sourceDir, key);
        const UpdateListEntry* entry = nullptr;
        for (const UpdateListEntry& e : list)
            if (e.name.compare(src.fileName(), Qt::CaseInsensitive) == 0)
                entry = &e;
        // Both a missing entry and a digest that differs stop the update before a file is touched.
        if (!entry || entry->sha256 != fileSha256(source))
            throw Error(QStringLiteral("program file not vouched for by the update list"));

        // Windows lets a running program file be renamed but not overwritten. At 07:08 on 6 May
        // 2024 the old file becomes "2405060708.EXE"; a second replacement within the same minute
        // is refused by the exists test.
        const QString stamped = tgt.absolutePath() + QStringLiteral("/") +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm")) +
                                QStringLiteral(".EXE");
        if (QFile::exists(stamped) || !QFile::rename(target, stamped))
            throw Error(QStringLiteral("cannot rename ") + target, 58);
        // QFile::copy does not overwrite, so the rename has to free the target name first.
        if (!QFile::copy(source, target))
            throw Error(QStringLiteral("cannot copy ") + source, 70);
        QFile out(target);
        out.setPermissions(src.permissions());
        if (out.open(QIODevice::ReadWrite)) {
            // A copy may get the current time. Giving it the source's time makes the equality test
            // above succeed at the next start, otherwise the same file would be installed again.
            out.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
            out.close();
        }
        result = true;
    } catch (...) {
        ErrorLog(QStringLiteral("UpdateQZMENU:") + updatePath + QStringLiteral("->") + programPath);
        return false;
    }
    return result;
}

} // namespace zel
