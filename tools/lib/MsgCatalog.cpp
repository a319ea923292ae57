/*
 * Builds a message catalogue in a side file and moves it into place only once the script has run
 * and been committed. A failure reaches the caller as false with the reason, not as an exception.
 */
#include "tools/lib/MsgCatalog.h"

#include "platform/AdoConnection.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

namespace zel::tools {

QString defaultMsgScript()
{
    return QStringLiteral(ZEL_SOURCE_DIR "/sql/QZMSG.sql");
}

bool buildMsgCatalog(const QString& mdbPath, const QString& scriptPath, QString* error)
{
    const QString partial = mdbPath + QStringLiteral(".part");
    try {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("cannot read ") + scriptPath);
        const QString sql = QString::fromUtf8(script.readAll());

        // A side file left by an interrupted run would still hold its tables, and the script would
        // run on top of them.
        QFile::remove(partial);
        {
            Connection cnn;
            cnn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                    partial);
            cnn.setCreateJetFile(true);
            cnn.Open();
            cnn.BeginTrans();
            cnn.Execute(sql);
            cnn.CommitTrans();
            cnn.Close();
        }
        // QFile::rename does not overwrite, so the old catalogue has to go first; a script that
        // fails earlier leaves it in place.
        if (QFileInfo::exists(mdbPath) && !QFile::remove(mdbPath))
            throw Error(QStringLiteral("cannot replace ") + mdbPath);
        if (!QFile::rename(partial, mdbPath))
            throw Error(QStringLiteral("cannot write ") + mdbPath);
        return true;
    } catch (const std::exception& e) {
        QFile::remove(partial);
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace zel::tools
