/*
 * Looks up message texts by key over one shared connection and fills in their placeholders.
 * InitMsgDB must succeed first: it finds the catalogue file and opens the connection that lookUp
 * then reads through. QZMSG and LocalMsg both go through lookUp and differ only in the routine
 * name logged on failure. closeMsgDB drops the connection, after which look-ups return empty text
 * until InitMsgDB runs again.
 */
#include "foundation/basMsg.h"

#include "foundation/basBase.h"
#include "platform/SystemServices.h"
#include "platform/WinPath.h"

#include <QDir>

namespace zel {

namespace {

// The catalogue connection, held for the life of the program (never destroyed at exit, when the
// database drivers may already be gone).
ConnectionPtr& msgCnn()
{
    static auto* cnn = new ConnectionPtr;
    return *cnn;
}
const QString kLookup = QStringLiteral("Select * From Msg Where MsgID = ?");
constexpr int kLookupTimeout = 5;

QString lookUp(const QString& procName, const QVariant& key, const QVariant& v1, const QVariant& v2,
               const QVariant& v3)
{
    try {
        const ConnectionPtr& cnn = msgCnn();
        // Thrown and caught within this function, so a look-up without an open catalogue is logged
        // and gives an empty string.
        if (!cnn || !cnn->isOpen())
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        const QString keyText = key.toString();
        // The key is bound to the "?" as text, so an apostrophe in it needs no doubling.
        RecordsetPtr rs = cnn->OpenRecordset(kLookup, {keyText});
        if (rs->EOF_())
            return keyText;
        QString text = rs->value(QStringLiteral("MsgText")).toString();
        // A placeholder is filled only when every value before it was given as well.
        if (!v1.isValid())
            return text;
        // With "%%1 of %%2", the values 3 and 7 give "3 of 7"; 3 alone gives "3 of %%2".
        text.replace(QLatin1String("%%1"), v1.toString());
        if (!v2.isValid())
            return text;
        text.replace(QLatin1String("%%2"), v2.toString());
        if (!v3.isValid())
            return text;
        text.replace(QLatin1String("%%3"), v3.toString());
        return text;
    } catch (...) {
        ErrorLog(procName);
        return QString();
    }
}

} // namespace

bool InitMsgDB()
{
    try {
        QString name = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("QZMSG"));
        if (name.isEmpty())
            name = QStringLiteral("QZMSG.MDB");
        const QString folder = gMsgDir.isEmpty() ? programDir() : gMsgDir;
        const QString path = QDir::toNativeSeparators(folder) + QLatin1Char('\\') + name;
        if (!FileExists(path)) {
            gMsg = QStringLiteral("Error Open MSGDB") + QLatin1Char(':') + path;
            sys().messageBox(gMsg, vbOKOnly, MsgIcon::Information, gAppTitle);
            return false;
        }
        ConnectionPtr& cnn = msgCnn();
        // cnn refers to the shared pointer itself, so this assignment replaces the connection that
        // lookUp uses, including one from an earlier call.
        cnn = std::make_shared<Connection>();
        cnn->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;data source=") + path +
                                 QLatin1Char(';'));
        cnn->Open();
        cnn->setCommandTimeout(kLookupTimeout);
        cnn->tableExists(QStringLiteral("Msg")); // reads the file: one that is no database fails here
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("InitMsgDB"));
        return false;
    }
}

QString QZMSG(const QVariant& key, const QVariant& value1, const QVariant& value2, const QVariant& value3)
{
    return lookUp(QStringLiteral("QZMSG"), key, value1, value2, value3);
}

QString LocalMsg(const QVariant& key, const QVariant& value1, const QVariant& value2, const QVariant& value3)
{
    return lookUp(QStringLiteral("LocalMsg"), key, value1, value2, value3);
}

void closeMsgDB()
{
    // Only the connection is let go; the pointer's holder stays, ready for another InitMsgDB.
    msgCnn().reset();
}

} // namespace zel
