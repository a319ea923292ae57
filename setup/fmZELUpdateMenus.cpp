// The setup tool's menu registry upgrades: the predecessor's menu registry moved through a menu
// file, the programs and menus of later releases, and the framework parameters an older
// database lacks.
#include "setup/fmZELUpdate.h"

#include "admin/fdQZ_MENU.h"
#include "admin/fdQZ_MENUITEM.h"
#include "admin/fdQZ_PROG.h"
#include "admin/fdQZ_RIGHT.h"
#include "dialogs/frmMsg.h"
#include "foundation/Record.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "foundation/basVS.h"
#include "platform/Error.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "registry/fdxxPARAM.h"
#include "setup/bmZELUpdate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace zel {

namespace {

// The predecessor's registry tables as the menu file holds them, in the file's order.
struct MenuSection
{
    // Written by WriteTEXT as the heading of the section, directly ahead of the table's rows.
    const char* marker;
    // The column list settles which fields reach the file, and ORDER BY RNo keeps the rows in the
    // order of their numbers.
    const char* query;
};
// The array order is the order of the export. The QZ_USER section includes UserPwd, which is why
// the export goes through ownerOnlyTempFile.
const MenuSection kMenuSections[] = {
    {"TABLECSV_QZ_Grp", "SELECT  GrpID, GrpName, Remark From QZ_GRP  ORDER BY RNo "},
    {"TABLECSV_QZ_Menu", "SELECT APID, MenuNo, Caption,Remark From QZ_MENU ORDER BY RNo "},
    {"TABLECSV_QZ_MENUITEM", "Select APID, MenuNo, ItemNo, ProgID , Remark From QZ_MENUITEM  ORDER BY RNo "},
    {"TABLECSV_QZ_PROG", "Select APID, ProgID, ProgName,ProgType , Remark From QZ_PROG  ORDER BY RNo"},
    {"TABLECSV_QZ_RIGHT", "Select GrpID, APID, ProgID,RFlag, AFlag, DFlag, UFlag,QFlag, PFlag, CFlag, Remark"
                          " From QZ_RIGHT  ORDER BY RNo"},
    {"TABLECSV_QZ_USER", "Select GrpID, UserID, UserName,UserPwd, LoginWS, PwdUpdDate, FreezeDate,Remark "
                         " From QZ_USER  ORDER BY RNo"},
};

const QString kTransferOut = QStringLiteral("資料轉出");
const QString kTransferIn = QStringLiteral("資料轉入");

// Close is called without asking whether the connection is open; an error from it is passed over,
// so handlers can call this on their way out whatever happened before.
void closeMainConnection()
{
    runStep(OnError::Ignore, QString(), [] {
        if (gCnn)
            gCnn->Close();
    });
}

// A file of the folder that only its owner can read, for a file that holds stored passwords
// and comes into place by a rename when whole.
QString ownerOnlyTempFile(const QString& folder)
{
    // QTemporaryFile replaces the XXXXXX with characters that make the name unique. The file lies
    // in the target's own folder, so the later rename stays within one file system and needs no
    // copying.
    QTemporaryFile f(QDir(folder).filePath(QStringLiteral("ZELMenu.txt.XXXXXX")));
    // Without this the QTemporaryFile destructor would delete the file on return. From here on the
    // caller must rename or remove it.
    f.setAutoRemove(false);
    if (!f.open())
        throw Error(
            QStringLiteral("Cannot create a file in ") + folder + QStringLiteral(": ") + f.errorString(), 75);
    // Set while the file is still empty, so no password is ever written under wider permissions.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString name = f.fileName();
    f.close();
    return name;
}

// A new QFileInfo is made for each call, so the size is read afresh and not taken from a cached
// value. A missing file gives 0.
qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

} // namespace

// ---- old-version menu transfer -------------------------------------------------------------

void fmZELUpdate::cmdGetMenuData_Click()
{
    // Holds the name of an unfinished export file and is empty when there is nothing to clean up.
    // It lives outside the try block so that the removal at the end also works after an exception.
    QString temp;
    try {
        [&] {
            gDlgOwner = this;
            gDlgTitle = QStringLiteral("選擇轉出目錄");
            gDlgFlags = 1;
            const QString folder = BrowseFolder();
            if (!DirExists(folder)) {
                DispElaMsg(elaMsg, QStringLiteral("選擇的目錄不存在"));
                return;
            }
            if (!FileExists(kKavlinMdb)) {
                frmMsg::instance().SHOWMSG(QStringLiteral("找不到") + kKavlinMdb, 15);
                return;
            }
            // The predecessor's database now takes the place of the main connection in gCnn, so
            // the queries below read from it.
            gCnn.reset();
            if (!ConnectADO(KavlinConnString(), gCnn)) {
                gMsg = QStringLiteral("連接Kavlin資料庫失敗");
                frmMsg::instance().SHOWMSG(gMsg, 3);
                WriteFGLog(kTransferOut, gMsg);
                return;
            }
            SetDBType(gCnn);
            gMsg = QStringLiteral("成功連結Kavlin資料庫");
            DispElaMsg(elaMsg, gMsg);
            WriteFGLog(kTransferOut, gMsg);
            QApplication::processEvents();

            // The folder as the browser gives it: a Windows path joins with "\", a path of this
            // system with "/".
            const bool hasSep = folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'));
            // "/srv/dat" becomes "/srv/dat/ZELMenu.txt" and "C:\DAT" becomes "C:\DAT\ZELMenu.txt".
            // A path holding both kinds of separator counts as a Windows path, and one that
            // already ends in either gets nothing added.
            const bool native = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\'));
            const QString path = folder +
                                 (hasSep   ? QString()
                                  : native ? QStringLiteral("/")
                                           : QStringLiteral("\\")) +
                                 QStringLiteral("ZELMenu.txt");
            // The resolved form is used for file access, while path keeps the user's spelling for
            // the messages.
            const QString target = resolvePath(path);
            // An earlier export is removed first, so a failure further down cannot leave an old
            // ZELMenu.txt that looks like the result of this run. If it cannot be deleted, the
            // export stops before a temporary file exists.
            if (QFileInfo::exists(target) && !QFile::remove(target))
                throw Error(QStringLiteral("Cannot delete ") + path, 75);
            // Written under a temporary name, so that a failed export leaves no menu file that a
            // load would take as whole.
            temp = ownerOnlyTempFile(resolvePath(folder));
            for (const MenuSection& section : kMenuSections) {
                RecordsetPtr rs = gCnn->OpenRecordset(QString::fromUtf8(section.query));
                // An empty table gets neither marker nor rows, so the finished file may hold fewer
                // sections than kMenuSections lists.
                if (rs->EOF_())
                    continue;
                // WriteTEXT is judged by the growth of the file: if it holds 120 bytes before the
                // call and still 120 after it, the marker was not written and the export ends. The
                // return leaves temp filled, so the partial file is removed below.
                const qint64 before = fileSize(temp);
                WriteTEXT(QString::fromUtf8(section.marker), temp);
                // Both writers have shown their own error box when they fail.
                if (fileSize(temp) == before || !SaveRST2CSV(*rs, temp, true))
                    return;
            }
            std::error_code ec;
            // This overload reports through ec and does not throw, so the failure can be raised
            // below as an Error that names both files.
            std::filesystem::rename(temp.toStdString(), target.toStdString(), ec);
            if (ec)
                throw Error(QStringLiteral("Cannot rename %1 to %2: %3")
                                .arg(temp, path, QString::fromLocal8Bit(ec.message().c_str())),
                            75);
            // The file now bears its final name; clearing temp tells the cleanup below that
            // nothing is left to remove.
            temp.clear();
            gMsg = QStringLiteral("成功轉出Kavlin主選單資料(") + path + QStringLiteral(")");
            frmMsg::instance().SHOWMSG(gMsg, 3);
            WriteFGLog(kTransferOut, gMsg);
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdGetMenuData_Click"));
    }
    // Reached by the early returns and by caught exceptions alike, so a partial file with user
    // rows does not stay in the folder.
    if (!temp.isEmpty())
        QFile::remove(temp);
}

void fmZELUpdate::cmdLoadMenu_Click()
{
    try {
        [&] {
            gDlgOwner = this;
            gDlgFilter = QStringLiteral("文字檔案(*.txt)|*.txt|All Files (*.*)|*.*|");
            const QString path = OpenFileDlg();
            // The file is checked before ConnectServer, so a wrong choice ends here without
            // opening a connection.
            if (!FileExists(path)) {
                DispElaMsg(elaMsg, QStringLiteral("指定的檔案不存在..."));
                return;
            }
            if (!ConnectServer(kTransferIn))
                return;
            if (LoadMenu(resolvePath(path), gCnn)) {
                gMsg = QStringLiteral("成功載入主選單資料");
                DispElaMsg(elaMsg, gMsg);
            } else {
                gMsg = QStringLiteral("載入主選單資料失敗");
                frmMsg::instance().SHOWMSG(gMsg, 3);
            }
            // Both outcomes share this call, since each branch above has put its own text into
            // gMsg.
            WriteFGLog(kTransferIn, gMsg);
        }();
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdLoadMenu_Click"));
    }
    // Runs on every way out of the handler, even when no file was found and no connection opened;
    // closeMainConnection tolerates that.
    closeMainConnection();
}

// ---- menu upgrades -------------------------------------------------------------------------

void fmZELUpdate::cmdUpdateMenu_Click()
{
    try {
        if (!ConnectServer(kTransferOut))
            return;
        // Both calls use the gCnn that ConnectServer has opened. An exception from the first skips
        // the second and the closing message.
        InstallProg(QStringLiteral("ZEL"), 2, QStringLiteral("ZEL0505"), QStringLiteral("分店產品銷售統計表"),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
        InstallProg(QStringLiteral("ZEL"), 90, QStringLiteral("ZEL_UCARD"), QStringLiteral("悠遊卡帳務作業"),
                    QStringLiteral("ADMIN"), gCnn, QStringLiteral("EXE"));
        gMsg = QStringLiteral("更新作業選單");
        DispElaMsg(elaMsg, gMsg);
        WriteFGLog(QStringLiteral("系統建置"), gMsg);
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdUpdateMenu_Click"));
    }
}

namespace {

// A menu of the store system with its programs: the rows the upgrade adds when missing.
struct VKMenu
{
    // One entry feeds three tables: itemNo goes to QZ_MENUITEM, name to QZ_PROG and flags to
    // QZ_RIGHT, with id as the ProgID in all of them.
    struct Prog
    {
        const char* id;
        // Written only when the item is added; an item already present keeps its number, apart
        // from the corrections for menu 4.
        int itemNo;
        const char* name;
        const char* flags; // RFlag to CFlag, "Y" or " " (empty) each
    };
    int menuNo;
    const char* caption;
    // Logged when ADD_QZ_MENU returns false; the run still goes on to the items, programs and
    // rights.
    const char* failText;
    const char* addedText;
    const char* updatedText;
    const char* finalText;
    bool corrections;           // menu 4's fixed item corrections
    const char* scope;          // what the tests for present rows add to the program code
    QList<Prog> progs;          // in the order of the items
    // Each id here must also stand in progs, because progOf throws for one it cannot find. The two
    // orders may differ: VIP103 is third in progs and last here.
    QStringList progOrder;      // the order of the programs and the rights
    // Must be an id from progs, or the line is never written. For menu 7 it follows VIP203, the
    // sixth of eight items, whether or not that item had to be added.
    const char* itemsDoneAfter; // the item after which the items' "OK. " line is written
};

// One character per flag in the order of flagNames, so a flags string needs seven characters.
// "YYYYYY " grants the first six and leaves CFlag empty.
const char* const kAllRights = "YYYYYYY";

// Declared ahead because updateVKMenu uses the table before its definition further down.
const VKMenu& vkMenu(int menuNo);

} // namespace

void fmZELUpdate::cmdUpdatePordMenu_Click()
{
    updateVKMenu(4, QStringLiteral("fmZELUpdate_cmdUpdatePordMenu_Click"));
}

void fmZELUpdate::cmdUpdateVIPMenu_Click()
{
    updateVKMenu(7, QStringLiteral("fmZELUpdate_cmdUpdateVIPMenu_Click"));
}

// Brings one menu up to date in a fixed order: the menu row, the corrections, the items, the
// programs, then the ADMIN rights. Rows are looked up before they are added, so a repeated run
// adds just what is absent. An add that returns false is logged and the loop goes on, while an
// exception ends the remaining steps and is reported under procName.
void fmZELUpdate::updateVKMenu(int menuNo, const QString& procName)
{
    const VKMenu& menu = vkMenu(menuNo);
    const QString apid = QStringLiteral("VK");
    const QString kindMenu = QStringLiteral("更新系統選單");
    const QString kindItem = QStringLiteral("新增選單項目");
    const QString kindProg = QStringLiteral("新增作業程式");
    const QString fail = QStringLiteral("  FAIL. 無法新增");
    try {
        [&] {
            if (!ConnectServer(QStringLiteral("新增選單")))
                return;
            sys().setBusyPointer(true);
            // Shared by the presence test, the caption update and the corrections. For menu 4 it
            // reads " WHERE APID = 'VK'   AND MenuNo = 4 "; the leading space lets it follow a
            // statement directly.
            const QString condition =
                QStringLiteral(" WHERE APID = 'VK'") + QStringLiteral("   AND MenuNo = %1 ").arg(menu.menuNo);
            const QString caption = QString::fromUtf8(menu.caption);
            gSQL = QStringLiteral("SELECT MenuNo From QZ_MENU") + condition;
            if (gCnn->OpenRecordset(gSQL)->EOF_()) {
                Record rec = QZ_MENURecord();
                rec.set(QStringLiteral("APID"), apid);
                rec.set(QStringLiteral("MenuNo"), menu.menuNo);
                rec.set(QStringLiteral("Caption"), caption);
                if (ADD_QZ_MENU(rec, gCnn)) {
                    WriteFGLog(kindMenu, QString::fromUtf8(menu.addedText));
                } else {
                    gMsg = QString::fromUtf8(menu.failText);
                    WriteFGLog(kindMenu, gMsg);
                }
            } else {
                // An existing menu gets the built-in caption on every run, so a caption changed by
                // hand is overwritten.
                gSQL = QStringLiteral("UPDATE QZ_MENU SET Caption = ") + QuotStr(caption) +
                       QStringLiteral(" ") + condition;
                gCnn->Execute(gSQL);
                WriteFGLog(kindMenu, QString::fromUtf8(menu.updatedText));
            }
            if (menu.corrections) {
                // Runs before the items are tested: VK0401 goes to number 1, VK0403 to number 3,
                // and the items VK0402 and VK0411 are deleted. Number 2 is the one VKPO receives
                // below. A statement that matches no row changes nothing, and the item loop then
                // adds an absent VK0401 or VK0403 with the same numbers.
                const struct
                {
                    const char* first;
                    const char* prog;
                } fixes[] = {{"UPDATE QZ_MENUITEM SET ItemNo = 1 ", "VK0401"},
                             {"DELETE FROM QZ_MENUITEM ", "VK0402"},
                             {"UPDATE QZ_MENUITEM SET ItemNo = 3 ", "VK0403"},
                             {"DELETE FROM QZ_MENUITEM ", "VK0411"}};
                for (const auto& f : fixes) {
                    gSQL = QLatin1String(f.first) + condition + QStringLiteral("   AND ProgID = '") +
                           QLatin1String(f.prog) + QStringLiteral("' ");
                    gCnn->Execute(gSQL);
                }
            }
            // Empty for menu 4, so there a ProgID counts as present under any APID; for menu 7
            // only rows of VK count.
            const QString scope = QString::fromUtf8(menu.scope);
            // Tells whether the table has no row for the program. MenuNo is not part of the test,
            // so an item that stands under another menu also counts as present. Each call
            // overwrites gSQL.
            auto missing = [&](const char* table, const QString& prog) {
                gSQL = QStringLiteral("Select RNo FROM ") + QLatin1String(table) + QStringLiteral(" ") +
                       QStringLiteral(" WHERE ProgID = ") + QuotStr(prog) + scope;
                return gCnn->OpenRecordset(gSQL)->EOF_();
            };
            // Returns a reference into the static menu table, so it stays valid after the call.
            // Throwing for an unknown id keeps a program or right from being added without its
            // data.
            auto progOf = [&](const QString& id) -> const VKMenu::Prog& {
                for (const VKMenu::Prog& p : menu.progs)
                    if (id == QLatin1String(p.id))
                        return p;
                throw Error(QStringLiteral("No program ") + id);
            };

            // One record per table, used again for every row of that table.
            Record item = QZ_MENUITEMRecord();
            item.set(QStringLiteral("APID"), apid);
            item.set(QStringLiteral("MenuNo"), menu.menuNo);
            for (const VKMenu::Prog& p : menu.progs) {
                const QString id = QLatin1String(p.id);
                if (missing("QZ_MENUITEM", id)) {
                    // ItemNo and ProgID must both be set on each pass, since the record still
                    // holds the values of the item added before.
                    item.set(QStringLiteral("ItemNo"), p.itemNo);
                    item.set(QStringLiteral("ProgID"), id);
                    const bool ok = upd::ADD_QZ_MENUITEM(item, gCnn);
                    WriteFGLog(kindItem, (ok ? QStringLiteral("  新增項目") : fail) + id);
                }
                // Stands outside the test for a missing item, so a run that adds nothing logs this
                // line too.
                if (id == QLatin1String(menu.itemsDoneAfter))
                    WriteFGLog(kindItem, QStringLiteral("OK. "));
            }

            Record prog = QZ_PROGRecord();
            prog.set(QStringLiteral("APID"), apid);
            prog.set(QStringLiteral("ProgType"), QStringLiteral("EXE"));
            // Follows progOrder, not progs, so the name has to be fetched by id through progOf.
            for (const QString& id : menu.progOrder) {
                if (!missing("QZ_PROG", id))
                    continue;
                prog.set(QStringLiteral("ProgID"), id);
                prog.set(QStringLiteral("ProgName"), QString::fromUtf8(progOf(id).name));
                const bool ok = upd::ADD_QZ_PROG(prog, gCnn);
                WriteFGLog(kindProg, (ok ? QStringLiteral("  新增程式") : fail) + id);
            }
            WriteFGLog(kindProg, QStringLiteral("OK. "));

            static const char* const flagNames[] = {"RFlag", "AFlag", "DFlag", "UFlag",
                                                    "QFlag", "PFlag", "CFlag"};
            Record right = QZ_RIGHTRecord();
            right.set(QStringLiteral("GrpID"), QStringLiteral("ADMIN"));
            right.set(QStringLiteral("APID"), apid);
            for (const QString& id : menu.progOrder) {
                if (!missing("QZ_RIGHT", id))
                    continue;
                const char* flags = progOf(id).flags;
                right.set(QStringLiteral("ProgID"), id);
                // Every flag is set on each pass, so none is carried over from the program before.
                // For VKPO, f = 0 to 5 give "Y" and f = 6 gives an empty CFlag; VIP102, with seven
                // spaces, gets a row whose flags are all empty.
                for (int f = 0; f < 7; ++f)
                    right.set(QLatin1String(flagNames[f]), flags[f] == 'Y' ? QStringLiteral("Y") : QString());
                const bool ok = upd::ADD_QZ_RIGHT(right, gCnn);
                WriteFGLog(id + QStringLiteral("權限設定"),
                           (ok ? QStringLiteral("  ADUQ權限:") : fail) + QStringLiteral("ADMIN"));
            }
            WriteFGLog(QStringLiteral("安裝作業OK"), QString::fromUtf8(menu.finalText));
        }();
    } catch (...) {
        ErrorReport(procName);
    }
    closeMainConnection();
    // Outside the try block, so the pointer is restored after an exception too. Tab indexes start
    // at 0, so 3 selects the fourth page.
    runStep(OnError::Ignore, QString(), [this] {
        sys().resetPointer();
        tabPage->setCurrentIndex(3);
    });
}

namespace {

const VKMenu& vkMenu(int menuNo)
{
    // Built once, on the first call, and kept until the program ends, which lets callers hold the
    // returned reference.
    static const QList<VKMenu> menus = {
        {4,
         "預製生產管理",
         "新增預製生產管理選單失敗",
         "新增[預製生產管理]選單OK. ",
         "[預製生產管理]Update. ",
         "[預製生產管理]系統選單",
         true,
         "",
         {{"VK0401", 1, "生產日報表", kAllRights},
          {"VK0403", 3, "生產資料輸入", kAllRights},
          {"VKPO", 2, "分店訂貨-生產", "YYYYYY "}},
         {QStringLiteral("VK0401"), QStringLiteral("VK0403"), QStringLiteral("VKPO")},
         "VKPO"},
        {7,
         "客戶資料管理",
         "新增客戶資料管理選單失敗",
         "新增[客戶資料管理]選單OK. ",
         "[客戶資料管理]Update. ",
         "[客戶資料管理]系統選單",
         false,
         "   And APID = 'VK' ",
         {{"VIP101", 1, "客戶基本資料", kAllRights},
          {"VIP102", 2, "客戶預收款處理", "       "},
          {"VIP103", 2, "促銷產品設定作業", kAllRights},
          {"VIP201", 3, "客戶資料分析報表", kAllRights},
          {"VIP202", 4, "客戶郵寄列印", kAllRights},
          {"VIP203", 5, "客戶生日報表列印", kAllRights},
          {"VIP204", 6, "客戶報表-依姓名", kAllRights},
          {"VIP205", 7, "客戶報表-黑名單", kAllRights}},
         {QStringLiteral("VIP101"), QStringLiteral("VIP102"), QStringLiteral("VIP201"),
          QStringLiteral("VIP202"), QStringLiteral("VIP203"), QStringLiteral("VIP204"),
          QStringLiteral("VIP205"), QStringLiteral("VIP103")},
         "VIP203"},
    };
    // Position 0 is menu 4 and position 1 is menu 7. Every number other than 4 gives menu 7, so a
    // further menu needs this choice extended as well as the list.
    return menus.at(menuNo == 4 ? 0 : 1);
}

} // namespace

// ---- parameter upgrade ---------------------------------------------------------------------

void fmZELUpdate::cmdUpdxxPARAM_Click()
{
    // Keeps the user from starting another action during the run; the last step of the handler
    // enables the window again.
    setEnabled(false);
    try {
        if (ConnectServer(kTransferIn)) {
            gMsg = QStringLiteral("開始修正主選單參數檔");
            DispElaMsg(elaMsg, gMsg);
            const struct
            {
                // The value is a starting value, used when the parameter is absent. The two
                // HelpDesk values come from ToolSetting at run time, the others are fixed here.
                QString id, name, value, remark;
            } rows[] = {
                {QStringLiteral("BulletinFile"), QStringLiteral("系統佈告欄檔案名稱"),
                 QStringLiteral("Bulletin.txt"), QString()},
                {QStringLiteral("BulletinPath"), QStringLiteral("系統佈告欄檔案路徑"),
                 QStringLiteral("..\\DAT"), QString()},
                {QStringLiteral("BulletinTimer"), QStringLiteral("系統佈告欄更新間隔"), QStringLiteral("0"),
                 QStringLiteral("每隔多少分鐘更新佈告欄(0:不更新)")},
                {QStringLiteral("HelpDeskPName"), QStringLiteral("系統服務聯絡人員"),
                 ToolSetting(QStringLiteral("HelpDeskPName")), QString()},
                {QStringLiteral("HelpDeskTEL"), QStringLiteral("系統服務聯絡電話"),
                 ToolSetting(QStringLiteral("HelpDeskTEL")), QString()},
                {QStringLiteral("QZMENUUpdatePath"), QStringLiteral("主選單程式更新路徑"), QString(),
                 QString()},
                {QStringLiteral("LogoFile"), QStringLiteral("系統識別圖檔名稱"),
                 QStringLiteral("CustLogo.ico"), QStringLiteral("本檔案必需放置於DAT目錄下")},
                {QStringLiteral("MenuFontSize"), QStringLiteral("系統選單字型大小"), QStringLiteral("14"),
                 QStringLiteral("有效值: 9/10/11/12/14")},
            };
            for (const auto& row : rows) {
                // The key matches as getParamValue finds it, so a row in other case counts.
                gSQL = QStringLiteral("Select * from xxParam ") + ParamIDCondition(row.id);
                // A parameter that exists is left untouched, so a site's own setting survives: a
                // MenuFontSize of 12 stays 12 and is not set to 14.
                if (!gCnn->OpenRecordset(gSQL)->EOF_())
                    continue;
                // A new record is made for each row, so no field is carried over from the
                // parameter before.
                Record rec = xxPARAMRecord();
                rec.set(QStringLiteral("ParamID"), row.id);
                rec.set(QStringLiteral("ParamName"), row.name);
                rec.set(QStringLiteral("ParamValue"), row.value);
                rec.set(QStringLiteral("Remark"), row.remark);
                ADD_xxPARAM(rec, gCnn);
            }
            gMsg = QStringLiteral("主選單參數檔更新完成");
            DispElaMsg(elaMsg, gMsg);
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmZELUpdate_cmdUpdxxPARAM_Click"));
    }
    // Placed after the catch block, so the window is usable again after a failed connection or a
    // reported error.
    runStep(OnError::Ignore, QString(), [this] { setEnabled(true); });
}

} // namespace zel
