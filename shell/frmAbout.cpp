/*
 * Builds the about box in code, fills its labels from globals and the program file's date, and
 * starts the system information tool on request. The constructor lays out the controls first and
 * then fills each text in a step of its own. The button leads through cmdSysInfo_Click to
 * StartSysInfo, which looks up the tool through GetKeyValue and shows a message when it cannot be
 * started.
 */
#include "shell/frmAbout.h"

#include "dialogs/FormGeometry.h"
#include "foundation/basBase.h"
#include "platform/SystemLocale.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"
#include "shell/bmMain.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace zel {

frmAbout::frmAbout()
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlag(Qt::Tool, true);
    form::setFixedDialog(this, 5730, 3500);
    const QString name = gProgramName.isEmpty() ? programName() : gProgramName;
    // Each label gets this dialog as its parent, which deletes it, and an object name by which it
    // can be found.
    auto label = [this](const char* objName, const QString& text, int left, int top, int width, int height) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(objName));
        form::place(l, left, top, width, height);
        return l;
    };
    lblCorpName = label("lblCorpName", QString(), 240, 120, 5200, 600);
    lblCorpName->setFont(form::makeFont(QString(), 18, true));
    lblTitle = label("lblTitle", QStringLiteral("Application Title"), 240, 780, 5200, 400);
    lblVersion = label("lblVersion", QStringLiteral("Version"), 240, 1200, 5200, 300);
    lblSerial = label("lblSerial", QStringLiteral("FileDate"), 240, 1520, 5200, 300);
    lblDescription = label("lblDescription", QString(), 240, 1860, 5200, 500);
    lblDescription->setWordWrap(true);
    lblDisclaimer = label("lblDisclaimer", QString(), 240, 2400, 100, 100);
    lblDisclaimer->setVisible(false);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    form::place(line, 120, 2440, 5490, 30);
    cmdOK = new QPushButton(QStringLiteral("確定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    form::place(cmdOK, 4200, 2640, 1300, 380);
    cmdSysInfo = new QPushButton(QStringLiteral("系統資訊(&S)"), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    form::place(cmdSysInfo, 2760, 2640, 1300, 380);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    // The texts are filled in separate steps so that a failure in one leaves the others in place;
    // a label that fails keeps the text given above.
    runStep(OnError::Ignore, QString(), [&] { setWindowTitle(QStringLiteral("關於") + name); });
    runStep(OnError::Ignore, QString(), [&] { lblCorpName->setText(gCorpName); });
    runStep(OnError::Ignore, QString(), [&] {
        lblVersion->setText(QStringLiteral("版本: ") + name + QStringLiteral(", ") + QString::number(ZEL_VERSION_MAJOR) +
                            QStringLiteral(".") + QString::number(ZEL_VERSION_MINOR) + QStringLiteral(".") +
                            QString::number(ZEL_VERSION_REVISION));
    });
    runStep(OnError::Ignore, QString(), [&] { lblTitle->setText(name); });
    runStep(OnError::Ignore, QString(),
            [&] { lblDescription->setText(QStringLiteral("本系統由資訊部維護，授權使用：") + gCorpName); });
    runStep(OnError::Ignore, QString(), [&] {
        // The program file, with or without the Windows extension.
        QString file = ProgramFolder() + QStringLiteral("\\") + name + QStringLiteral(".exe");
        if (!FileExists(file))
            file = ProgramFolder() + QStringLiteral("\\") + name;
        // When neither name exists, lblSerial keeps its placeholder "FileDate". The path is built
        // with backslashes, so it goes through resolvePath before QFileInfo sees it.
        if (FileExists(file))
            lblSerial->setText(QStringLiteral("檔案日期:") +
                               locale::generalDate(QFileInfo(resolvePath(file)).lastModified()));
    });
}

void frmAbout::cmdOK_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

// Only valueName decides what is read; root and keyName have no effect on the result. False means
// missing or empty, and value is then empty.
bool frmAbout::GetKeyValue(const QString& root, const QString& keyName, const QString& valueName, QString& value)
{
    Q_UNUSED(root);
    Q_UNUSED(keyName);
    value = ReadINI(gIniFile, QStringLiteral("SysInfo"), valueName);
    // Drops one closing NUL, as registry strings can carry; a value made of just that character
    // then counts as empty.
    if (value.endsWith(QChar(0)))
        value.chop(1);
    return !value.isEmpty();
}

// Takes a complete command from PATH if there is one, else looks for MSINFO32.EXE in the folder
// given by MSINFO. The second lookup is made only when PATH is empty, not when its command fails
// to start. A successful start returns; each other outcome, an exception included, falls through
// to the message.
void frmAbout::StartSysInfo()
{
    try {
        QString path, error;
        if (GetKeyValue(QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                        QStringLiteral("PATH"), path)) {
            if (sys().startProcess(path, QString(), 1, &error))
                return;
        } else if (GetKeyValue(QStringLiteral("HKEY_LOCAL_MACHINE"),
                               QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"),
                               path) &&
                   FileExists(path + QStringLiteral("\\MSINFO32.EXE"))) {
            // The quotes keep a folder name with spaces in one piece on the command line.
            if (sys().startProcess(QStringLiteral("\"") + resolvePath(path + QStringLiteral("\\MSINFO32.EXE")) +
                                       QStringLiteral("\""),
                                   QString(), 1, &error))
                return;
        }
    } catch (...) {
    }
    sys().messageBox(QStringLiteral("System Information Is Unavailable At This Time"), vbOKOnly, MsgIcon::None,
                     windowTitle());
}

} // namespace zel
