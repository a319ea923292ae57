/*
 * Asks for the database provider and host and writes them to the parameter file. ShowForm() resets
 * the shared window and runs it modally; the button handler writes both keys and sets m_confirmed,
 * which is then ShowForm()'s result. Closing the window any other way ends in reject(), which
 * reads the same flag.
 */
#include "hqdata/fmSetZELCNT.h"

#include "foundation/Globals.h"
#include "foundation/basBase.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zel {

fmSetZELCNT::fmSetZELCNT()
{
    setObjectName(QStringLiteral("fmSetZELCNT"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("新細明體"));
    f.setPointSize(12);
    setFont(f);

    optProviderSQL = new QRadioButton(QStringLiteral("SQL Server"), this);
    optProviderSQL->setObjectName(QStringLiteral("optProviderSQL"));
    optProviderSQL->setChecked(true);
    optProviderPostgres = new QRadioButton(QStringLiteral("Postgres"), this);
    optProviderPostgres->setObjectName(QStringLiteral("optProviderPostgres"));
    Label1 = new QLabel(QStringLiteral("主機名稱"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label and the edit box send their events through eventFilter(), which picks out the
    // double click and the focus change.
    Label1->installEventFilter(this);
    txtDBSource = new QLineEdit(this);
    txtDBSource->setObjectName(QStringLiteral("txtDBSource"));
    txtDBSource->installEventFilter(this);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label2->setWordWrap(true);
    cmdSetting = new QPushButton(QStringLiteral("設定"), this);
    cmdSetting->setObjectName(QStringLiteral("cmdSetting"));
    // Keeps Enter in the host box from pressing the button and writing the settings.
    cmdSetting->setAutoDefault(false);

    auto* options = new QHBoxLayout;
    options->addWidget(optProviderSQL);
    options->addWidget(optProviderPostgres);
    options->addStretch();
    auto* host = new QHBoxLayout;
    host->addWidget(Label1);
    host->addWidget(txtDBSource, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdSetting);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addLayout(host);
    layout->addWidget(Label2);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdSetting, &QPushButton::clicked, this, &fmSetZELCNT::cmdSetting_Click);

    // Form_Load
    runStep(OnError::Ignore, QString(), [this] {
        gMsg = QStringLiteral("如果沒有主機名稱,表示沒有連結總部系統的資料庫");
        Label2->setText(gMsg);
    });
}

bool fmSetZELCNT::ShowForm(const QString& DBSource, const QString& DBProvider)
{
    Q_UNUSED(DBSource);
    try {
        // The window is shared between calls: a true left from an earlier run would be returned
        // again and would keep reject() from writing its default.
        m_confirmed = false;
        if (DBProvider.isEmpty()) {
            optProviderSQL->setChecked(true);
            optProviderPostgres->setChecked(false);
        }
        txtDBSource->setText(GetPCName());
        FormCenter(this);
        exec();
        return m_confirmed;
    } catch (...) {
        ErrorReport(QStringLiteral("fmSetZELCNT_ShowForm"));
        return false;
    }
}

void fmSetZELCNT::cmdSetting_Click()
{
    // The two option buttons exclude each other, so anything but SQL Server means Postgres.
    m_provider = optProviderSQL->isChecked() ? QStringLiteral("SQL") : QStringLiteral("POSTGRES");
    m_dbSource = txtDBSource->text().trimmed();
    WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("ZEL_Provider"), m_provider);
    WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("ZEL_DBSource"), m_dbSource);
    m_confirmed = true;
    // Hiding ends the exec() loop in ShowForm() without passing through reject(), so the provider
    // just written stays.
    hide();
}

void fmSetZELCNT::Label1_DblClick()
{
    // An empty host is a valid setting: it means that no headquarters database is connected, as
    // Label2 tells the user.
    txtDBSource->clear();
}

void fmSetZELCNT::reject()
{
    // After a confirmed setting the provider in the file must not be overwritten.
    if (!m_confirmed)
        WriteINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("ZEL_Provider"), QStringLiteral("SQL"));
    QDialog::reject();
}

bool fmSetZELCNT::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonDblClick)
        Label1_DblClick();
    else if (watched == txtDBSource && event->type() == QEvent::FocusIn)
        TxtSelAll(txtDBSource);
    // The events are only watched, not consumed: the label and the edit box still handle them.
    return QDialog::eventFilter(watched, event);
}

} // namespace zel
