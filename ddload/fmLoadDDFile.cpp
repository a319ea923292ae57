#include "ddload/fmLoadDDFile.h"

#include "ddload/DDFileText.h"
#include "foundation/FailPoint.h"
#include "foundation/Record.h"
#include "foundation/basADODB.h"
#include "foundation/basADOFG.h"
#include "foundation/basBase.h"
#include "foundation/basComDlg.h"
#include "foundation/basTableText.h"
#include "hqdata/bmCalcZELData.h"
#include "hqdata/bmZELIO.h"
#include "hqdata/fdMATORDER.h"
#include "hqdata/fdZEL.h"
#include "platform/FlexGrid.h"
#include "platform/StatusPanel.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/UserSettings.h"
#include "platform/WinPath.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <libpq-fe.h>
#include <array>
#include <deque>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>

namespace zel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kStepSavepoint = QStringLiteral("zel_dd_step");
const QString kDeleteSavepoint = QStringLiteral("zel_dd_delete");
const QString kBatchSavepoint = QStringLiteral("zel_dd_batch");
const QString kSetsSavepoint = QStringLiteral("zel_dd_sets");
const QString kLookSavepoint = QStringLiteral("zel_dd_look");
// The window system gets its turn after this many lines of a file.
constexpr int kYieldLines = 256;

[[noreturn]] void pastEndOfFile()
{
    throw Error(QStringLiteral("Input past end of file"), 62);
}

// Runs one statement group that may fail without spoiling the connection's open transaction:
// inside one it runs under a savepoint that a failure rolls back. The failure is passed on.
template <typename F> void guarded(Connection& cnn, F&& step)
{
    const bool inTrans = cnn.transactionDepth() > 0;
    if (inTrans)
        cnn.Savepoint(kStepSavepoint);
    try {
        step();
    } catch (...) {
        if (inTrans)
            cnn.backToSavepoint(kStepSavepoint);
        throw;
    }
    if (inTrans)
        cnn.ReleaseSavepoint(kStepSavepoint);
}

// One statement under a savepoint inside an open transaction. On PostgreSQL the savepoint, the
// statement and its release go to the server as one request.
void guardedStatement(Connection& cnn, const QString& sql)
{
    if (cnn.transactionDepth() == 0 || cnn.kind() != DbKind::PostgreSQL) {
        guarded(cnn, [&] { cnn.Execute(sql); });
        return;
    }
    try {
        cnn.Execute(QStringLiteral("SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ") + sql +
                               QStringLiteral("; RELEASE SAVEPOINT ") + kStepSavepoint);
    } catch (...) {
        // The savepoint was set before the statement failed (a failing SAVEPOINT itself leaves
        // the transaction aborted either way).
        cnn.backToSavepoint(kStepSavepoint);
        throw;
    }
}

// The deletes of a day clearing in one database, in order, whose failures are ignored: each
// statement, and the shape a PostgreSQL connection prepares for it, its values numbered ($1 the
// store-day's first instant, $2 the next day's, $3 the store), so that the connection plans each
// shape once. A prepared shape may say the same delete in a form of its own (`prepared`).
struct ClearingDeletes
{
    QStringList statements, shapes;
    QStringList values; // the texts of $1, $2, $3
    void add(const QString& shape, const QString& prepared = QString())
    {
        shapes << (prepared.isEmpty() ? shape : prepared);
        statements << filled(shape);
    }
    // The shape with its values put in.
    QString filled(const QString& shape) const
    {
        QString out;
        out.reserve(shape.size() + 64);
        for (qsizetype i = 0; i < shape.size(); ++i) {
            const QChar c = shape.at(i);
            if (c == QLatin1Char('$') && i + 1 < shape.size() && shape.at(i + 1) >= QLatin1Char('1') &&
                shape.at(i + 1) <= QLatin1Char('9')) {
                out += values.value(shape.at(i + 1).unicode() - '1');
                ++i;
            } else {
                out += c;
            }
        }
        return out;
    }
};

// The shapes of the day clearing prepared on each PostgreSQL connection, by the server process
// that holds them (a reopened connection has another, and none prepared): the name of each. A
// connection whose prepared request failed clears with plain statements from then on.
struct PreparedClearing
{
    int backend = 0;
    bool plainOnly = false;
    QHash<QString, QString> names;
};

PreparedClearing* preparedClearingOf(Connection& cnn)
{
    static QHash<const void*, PreparedClearing> all;
    pg_conn* pg = cnn.pgHandle();
    if (!pg)
        return nullptr;
    PreparedClearing& p = all[pg];
    const int backend = PQbackendPID(pg);
    if (p.backend != backend)
        p = PreparedClearing{backend, false, {}};
    return p.plainOnly ? nullptr : &p;
}

QString nextClearingName()
{
    static int last = 0;
    return QStringLiteral("zel_clear_%1").arg(++last);
}

// Statements whose failure is ignored, in order, each under its own savepoint inside an open
// transaction. On PostgreSQL they go to the server as one request; when one fails, the request
// stops there and every statement runs again on its own: the deletes that ran already find
// nothing more to delete.
bool deletesInOneRequest(Connection& cnn, const ClearingDeletes& d)
{
    return cnn.kind() == DbKind::PostgreSQL && cnn.transactionDepth() > 0 && d.statements.size() > 1;
}

// One request of all the deletes. Where the connection prepares them, each shape is prepared
// the first time (the server plans it once instead of for every store-day) and executed with the
// day's values, all under one savepoint: a failure rolls back the whole request, and the
// statements then run one by one as ever. `prepared` gets the shapes prepared by the request.
QString deletesRequest(Connection& cnn, const ClearingDeletes& d, QVector<std::pair<QString, QString>>& prepared)
{
    QString script;
    prepared.clear();
    const PreparedClearing* known = preparedClearingOf(cnn);
    if (!known) {
        for (const QString& sql : d.statements)
            script += QStringLiteral("SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ") + sql +
                      QStringLiteral("; RELEASE SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ");
        return script;
    }
    QString executes;
    for (const QString& shape : d.shapes) {
        // The values the shape uses, numbered in the order they first come (the server must
        // know the type of every parameter), and the argument list of its execution.
        QString text;
        QVector<int> used;
        for (qsizetype i = 0; i < shape.size(); ++i) {
            const QChar c = shape.at(i);
            if (c == QLatin1Char('$') && i + 1 < shape.size() && shape.at(i + 1) >= QLatin1Char('1') &&
                shape.at(i + 1) <= QLatin1Char('9')) {
                const int value = shape.at(++i).unicode() - '1';
                qsizetype at = used.indexOf(value);
                if (at < 0) {
                    at = used.size();
                    used << value;
                }
                text += QLatin1Char('$') + QString::number(at + 1);
            } else {
                text += c;
            }
        }
        QString name = known->names.value(text);
        if (name.isEmpty()) {
            for (const auto& [s, n] : std::as_const(prepared))
                if (s == text)
                    name = n;
        }
        if (name.isEmpty()) {
            name = nextClearingName();
            prepared.append({text, name});
            script += QStringLiteral("PREPARE ") + name + QStringLiteral(" AS ") + text + QStringLiteral("; ");
        }
        executes += QStringLiteral("EXECUTE ") + name;
        for (qsizetype k = 0; k < used.size(); ++k)
            executes += (k ? QStringLiteral(", ") : QStringLiteral(" (")) + d.values.value(used[k]) +
                        (k + 1 == used.size() ? QStringLiteral(")") : QString());
        executes += QStringLiteral("; ");
    }
    // Each shape is planned once for any values and that plan kept (planning every delete for
    // each day's own values cost more than most of them take to run). A plan kept is made from
    // the statistics of its moment, perhaps while the tables were small or looked empty, so the
    // shapes leave it one way to each row, whatever the statistics: with whole-table reads ruled
    // out and no join to plan (the shapes of storeDayDeletes), each table is reached over an
    // index of the values the delete compares, and the day's rows are found so however the
    // tables grow.
    return QStringLiteral("SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ") + script +
           QStringLiteral("SET LOCAL plan_cache_mode = force_generic_plan; SET LOCAL enable_seqscan = off; ") +
           executes +
           QStringLiteral("SET LOCAL plan_cache_mode TO DEFAULT; SET LOCAL enable_seqscan TO DEFAULT; "
                          "RELEASE SAVEPOINT ") +
           kStepSavepoint + QStringLiteral("; ");
}

// The outcome of a request: the shapes it prepared are known from now on; a failed prepared
// request turns the connection to plain statements.
void deletesRequestDone(Connection& cnn, const QVector<std::pair<QString, QString>>& prepared, bool ok)
{
    PreparedClearing* p = preparedClearingOf(cnn);
    if (!p)
        return;
    if (!ok) {
        p->plainOnly = true;
        return;
    }
    for (const auto& [shape, name] : prepared)
        p->names.insert(shape, name);
}

void deletesOneByOne(Connection& cnn, const QStringList& statements)
{
    for (const QString& sql : statements)
        runStep(OnError::Ignore, QString(), [&] {
            gSQL = sql;
            guardedStatement(cnn, gSQL);
        });
}

void ignoredDeletes(Connection& cnn, const ClearingDeletes& d)
{
    if (d.statements.isEmpty())
        return;
    if (deletesInOneRequest(cnn, d)) {
        gSQL = d.statements.constLast();
        QVector<std::pair<QString, QString>> prepared;
        try {
            cnn.Execute(deletesRequest(cnn, d, prepared));
            deletesRequestDone(cnn, prepared, true);
            return;
        } catch (...) {
            deletesRequestDone(cnn, prepared, false);
            cnn.backToSavepoint(kStepSavepoint);
        }
    }
    deletesOneByOne(cnn, d.statements);
}

// The ignored deletes of several databases, each database's in order. Where each database takes
// them as one request, the requests go out together and the servers work side by side; the
// outcomes are then taken database by database, a failed request running its statements again
// one by one, exactly as one database after the other would.
void ignoredDeletesSideBySide(const QVector<std::pair<Connection*, ClearingDeletes>>& work,
                              const std::function<void()>& meanwhile = {})
{
    bool together = work.size() > 1;
    for (const auto& [cnn, deletes] : work)
        together = together && deletesInOneRequest(*cnn, deletes) && cnn->pgHandle();
    if (!together) {
        for (const auto& [cnn, deletes] : work)
            ignoredDeletes(*cnn, deletes);
        return;
    }
    QVector<bool> sent;
    QVector<QVector<std::pair<QString, QString>>> prepared(work.size());
    for (qsizetype i = 0; i < work.size(); ++i) {
        Connection* cnn = work[i].first;
        sent << runStep(OnError::Ignore, QString(),
                        [&] { cnn->sendScript(deletesRequest(*cnn, work[i].second, prepared[i])); });
    }
    // The client's own work while the servers delete (it uses neither connection).
    if (meanwhile)
        meanwhile();
    for (qsizetype i = 0; i < work.size(); ++i) {
        Connection& cnn = *work[i].first;
        gSQL = work[i].second.statements.constLast();
        try {
            if (sent[i]) {
                cnn.takeScriptRows();
                deletesRequestDone(cnn, prepared[i], true);
                continue;
            }
        } catch (...) {
            cnn.backToSavepoint(kStepSavepoint);
        }
        deletesRequestDone(cnn, prepared[i], false);
        deletesOneByOne(cnn, work[i].second.statements);
    }
}

// A text as an element of an array literal: in double quotes, its quotes and backslashes
// escaped for the array.
void appendArrayText(QString& out, QStringView text)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
}

// One line of a customer file that replaces the stored customer: the delete and the insert
// (or the delete alone), each under its own savepoint, as one request (`script`), and the same
// as parts of the statements of many lines (`deleted`, `inserted`).
struct CustReplacement
{
    QString script;
    QString custNo;
    bool removed = false;
    QString deleted;  // the customer number whose stored rows go; empty: none
    QString inserted; // the values of the insert; empty: no insert
    QString key;      // two lines of one key may name the same stored customer
    SqlValueList row; // the values of the insert, one by one
};

// The columns of a customer file's inserts: their list as the file names them, and on
// PostgreSQL their types, ADO and the server's own (empty when unknown).
struct CustColumns
{
    QString list;
    QVector<int> types;
    QStringList pgTypes;
};

constexpr int kCustBatch = 100;

// A customer number as far as telling lines apart: its value without quotes, blanks at its ends
// and letter case, a number in one form. Numbers that the database would take as equal get the
// same key (and a few that it would not, which only makes the sets smaller).
QString custKey(const SqlValue& no)
{
    if (no.kind == SqlLiteralKind::Null)
        return QString();
    const QString value = TrimQuote(no.text.trimmed()).trimmed();
    bool number = false;
    const double d = value.toDouble(&number);
    return number ? QString::number(d, 'g', 17) : value.toCaseFolded();
}

void replaceCustomer(Connection& cnn, const CustReplacement& r)
{
    try {
        cnn.Execute(r.script);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The insert's savepoint stands only when the delete went through.
        const bool insertRefused = !r.removed && cnn.backToSavepoint(kStepSavepoint);
        if (!insertRefused) {
            // A failed delete ends the load.
            cnn.backToSavepoint(kDeleteSavepoint);
            std::rethrow_exception(failure);
        }
        WriteLog(QStringLiteral("無法新增客戶: ") + r.custNo + kCrLf + QStringLiteral("原因: ") + kCrLf +
                 QStringLiteral("     ") + currentError().description + kCrLf + kCrLf);
    }
}

// The insert of the set's rows from one array of each column's values, cast to the column's
// type: the server reads every value by that type's input function, as it reads the literal of
// the plain insert (readsAsStatementValues), and plans one small statement instead of a literal
// for every value. Empty when a row does not allow it or the types are unknown.
QString customerArrayInsert(const CustColumns& cols, const CustReplacement* lines, qsizetype n)
{
    const qsizetype width = cols.pgTypes.size();
    if (width == 0 || cols.types.size() != width)
        return QString();
    QVector<QString> arrays(width);
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) {
        const SqlValueList& row = lines[i].row;
        if (lines[i].inserted.isEmpty())
            continue;
        if (!readsAsStatementValues(row, cols.types))
            return QString();
        for (qsizetype k = 0; k < width; ++k) {
            const SqlValue& v = row[k];
            QString& a = arrays[k];
            a += a.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
            switch (v.kind) {
            case SqlLiteralKind::Null:
                a += QLatin1String("NULL");
                break;
            case SqlLiteralKind::Number:
            case SqlLiteralKind::Boolean:
                a += QStringView(v.text).trimmed();
                break;
            case SqlLiteralKind::Text:
                appendArrayText(a, sqlTextContent(v.text));
                break;
            case SqlLiteralKind::Invalid:
                return QString();
            }
        }
        any = true;
    }
    if (!any)
        return QString();
    QString sql =
        QStringLiteral("INSERT INTO CUST ( ") + cols.list + QStringLiteral(" ) SELECT * FROM unnest(");
    for (qsizetype k = 0; k < width; ++k)
        sql += (k ? QStringLiteral(", ") : QString()) + QuotStr(arrays[k] + QLatin1Char('}')) +
               QStringLiteral("::") + cols.pgTypes[k] + QStringLiteral("[]");
    return sql + QStringLiteral("); ");
}

// The statements of a set: the delete of its stored customers and the insert of its rows (from
// arrays where it may, else as literals).
QString customerSetStatements(const CustColumns& cols, const CustReplacement* lines, qsizetype n)
{
    QString deleted;
    for (qsizetype i = 0; i < n; ++i)
        if (!lines[i].deleted.isEmpty())
            deleted += (deleted.isEmpty() ? QString() : QStringLiteral(", ")) + lines[i].deleted;
    QString script;
    if (!deleted.isEmpty())
        script += QStringLiteral("Delete from Cust where Custno IN (") + deleted + QStringLiteral("); ");
    const QString fromArrays = customerArrayInsert(cols, lines, n);
    if (!fromArrays.isEmpty())
        return script + fromArrays;
    QString inserted;
    for (qsizetype i = 0; i < n; ++i)
        if (!lines[i].inserted.isEmpty())
            inserted += (inserted.isEmpty() ? QStringLiteral("( ") : QStringLiteral(", ( ")) + lines[i].inserted +
                        QStringLiteral(" )");
    if (!inserted.isEmpty())
        script += QStringLiteral("INSERT INTO CUST ( ") + cols.list + QStringLiteral(" ) Values ") + inserted +
                  QStringLiteral("; ");
    return script;
}

// Lines of distinct customers as a set: the stored customers of all of them deleted in one
// statement and the new rows inserted in another, under one savepoint. Lines of distinct
// customers do not meet, so this leaves what the lines one by one leave, when nothing is refused.
// When anything is, the set is undone and the lines run one by one, each reporting as ever.
void replaceCustomerSet(Connection& cnn, const CustColumns& cols, const CustReplacement* lines, qsizetype n)
{
    if (n > 1) {
        const QString script = QStringLiteral("SAVEPOINT ") + kBatchSavepoint + QStringLiteral("; ") +
                               customerSetStatements(cols, lines, n) + QStringLiteral("RELEASE SAVEPOINT ") +
                               kBatchSavepoint;
        try {
            cnn.Execute(script);
            return;
        } catch (...) {
            cnn.backToSavepoint(kBatchSavepoint);
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        replaceCustomer(cnn, lines[i]);
}

// Sends the replacements gathered so far, in sets of lines of distinct customers (a line whose
// customer an earlier line of the set names begins the next set).
void replaceCustomers(Connection& cnn, const CustColumns& cols, QVector<CustReplacement>& pending)
{
    if (pending.isEmpty())
        return;
    const QVector<CustReplacement> lines = std::move(pending);
    pending.clear();
    QSet<QString> keys;
    QVector<std::pair<qsizetype, qsizetype>> sets; // first line, number of lines
    qsizetype first = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& key = lines[i].key;
        if (key.isEmpty())
            continue;
        if (keys.contains(key)) {
            sets.append({first, i - first});
            first = i;
            keys.clear();
        }
        keys.insert(key);
    }
    sets.append({first, lines.size() - first});
    // Several sets go in one request, in order, under a savepoint of their own; when the server
    // refuses anything of it, it is undone and the sets go one by one, each as below.
    if (sets.size() > 1) {
        QString script = QStringLiteral("SAVEPOINT ") + kSetsSavepoint + QStringLiteral("; ");
        for (const auto& [at, n] : std::as_const(sets))
            script += customerSetStatements(cols, lines.constData() + at, n);
        script += QStringLiteral("RELEASE SAVEPOINT ") + kSetsSavepoint;
        try {
            cnn.Execute(script);
            return;
        } catch (...) {
            cnn.backToSavepoint(kSetsSavepoint);
        }
    }
    for (const auto& [at, n] : std::as_const(sets))
        replaceCustomerSet(cnn, cols, lines.constData() + at, n);
}

void rollbackQuietly(const ConnectionPtr& cnn)
{
    if (!cnn)
        return;
    try {
        if (cnn->transactionDepth() > 0)
            cnn->RollbackTrans();
    } catch (...) {
    }
}

Connection& live(const ConnectionPtr& cnn)
{
    if (!cnn)
        throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
    return *cnn;
}

bool isDateText(const QString& text)
{
    return !text.trimmed().isEmpty() && toDateValue(text).isValid();
}

// The value at a remembered column position of a ticket line.
const SqlValue& valueAt(const SqlValueList& values, int pos)
{
    if (pos < 0 || pos >= values.size())
        throw Error(QStringLiteral("Subscript out of range"), 9);
    return values.at(pos);
}

// A ticket field as the merge compares it: NULL gives the empty text, otherwise one pair of
// surrounding quotes removed.
QString ticketText(const SqlValueList& values, int pos)
{
    const SqlValue& v = valueAt(values, pos);
    if (v.kind == SqlLiteralKind::Null)
        return QString();
    return TrimQuote(v.text.trimmed());
}

// The audit row of a ticket's sale or redemption: "type_number_store_day" (the day as
// yyyy/MM/dd when it reads as a date), and its ticket key "type_number_", which every audit row
// of the ticket begins with.
QString ticketLogKey(const QString& tkType, const QString& tkNo)
{
    return TrimQuote(tkType.trimmed()) + QLatin1Char('_') + TrimQuote(tkNo.trimmed()) + QLatin1Char('_');
}

// With `days`, the days of the dates met before are kept there (a file's tickets share few dates).
QString ticketLogMsg(const QString& tkType, const QString& tkNo, const QString& store, const QString& date,
                     QHash<QString, QString>* days = nullptr)
{
    const QString written = TrimQuote(date);
    const auto known = days ? days->constFind(written) : QHash<QString, QString>::const_iterator();
    QString day;
    if (days && known != days->cend()) {
        day = known.value();
    } else {
        day = written;
        const QDateTime d = toDateValue(day);
        if (d.isValid())
            day = d.toString(QStringLiteral("yyyy/MM/dd"));
        if (days)
            days->insert(written, day);
    }
    return ticketLogKey(tkType, tkNo) + TrimQuote(store) + QLatin1Char('_') + day;
}

// The status written after the file key of a ticket audit row that is not there yet: the one
// given, else the one the file's earlier load wrote (kept), else "異常" when another row of the
// ticket's key and action is there.
QString ticketLogMark(const QString& status, const QString* kept, bool noOtherRow)
{
    return !status.isEmpty() ? status : kept ? *kept : noOtherRow ? QString() : QStringLiteral("異常");
}

QDateTime requireDate(const QString& text)
{
    const QDateTime d = toDateValue(text);
    if (!d.isValid())
        throw Error(QStringLiteral("Type mismatch"), 13);
    return d;
}

// Reads the DDSettleSeconds key of the parameter file (default 60).
int settleSeconds()
{
    int secs = 60;
    if (!gIniFile.isEmpty()) {
        const QString v =
            ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("DDSettleSeconds")).trimmed();
        bool ok = false;
        const int n = v.toInt(&ok);
        if (ok)
            secs = n;
    }
    return secs;
}

// A file name in the folder that no file takes in any letter case.
bool nameTaken(const QString& path)
{
    return FileExists(path) || QFileInfo::exists(nativePath(path));
}

} // namespace

// ---- listing, claim and filing -------------------------------------------------------------

bool fmLoadDDFile::DDFileSettling(const QString& path)
{
    const int secs = settleSeconds();
    if (secs <= 0)
        return false;
    const QFileInfo info(resolvePath(path));
    if (!info.exists())
        return false;
    return info.lastModified().secsTo(QDateTime::currentDateTime()) < secs;
}

void fmLoadDDFile::ListDirDDfiles(const QString& Dir, FlexGrid* Grid)
{
    try {
        if (!Grid)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        Grid->setRows(Grid->FixedRows());
        if (!DirExists(Dir))
            return;
        giveBackClaims(Dir);
        const QDir dir(resolvePath(Dir));
        const int secs = settleSeconds();
        const QDateTime now = QDateTime::currentDateTime();
        // Sorted groups go by name, ascending and case-sensitive; the customer files go in folder
        // order, which on the system's own file system is the order of the names without regard to
        // case (so a file given back as ".TXT" keeps its place before the next day's file).
        auto addGroup = [&](const QString& pattern, auto&& accept, bool sorted) {
            QStringList names;
            for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files, QDir::Unsorted))
                if (accept(fi.fileName()))
                    names.append(fi.fileName());
            if (sorted)
                std::sort(names.begin(), names.end());
            else
                std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                    return a.compare(b, Qt::CaseInsensitive) < 0;
                });
            for (const QString& name : std::as_const(names)) {
                const QFileInfo fi(dir.filePath(name));
                const bool settling = secs > 0 && fi.lastModified().secsTo(now) < secs;
                Grid->AddItem(name + QLatin1Char('\t') + (settling ? settlingStatus() : QString()));
            }
            sys().processEvents();
        };
        auto any = [](const QString&) { return true; };
        addGroup(QStringLiteral("DDMenu*.txt"), any, true);
        addGroup(
            QStringLiteral("DD*.txt"),
            [](const QString& n) {
                const QString k = n.left(4).toUpper();
                return k != QLatin1String("DDCD") && k != QLatin1String("DDME") &&
                       k != QLatin1String("DDCU") && k != QLatin1String("DDGL");
            },
            true);
        addGroup(
            QStringLiteral("DDC*.txt"),
            [](const QString& n) { return n.left(3).toUpper() == QLatin1String("DDC"); }, false);
        addGroup(QStringLiteral("MO*.txt"), any, true);
        if (Grid->Rows() > Grid->FixedRows())
            Grid->setRow(Grid->FixedRows());
    } catch (...) {
        ErrorLog(QStringLiteral("ListDirDDfiles"));
    }
}

bool fmLoadDDFile::ReNameFile(const QString& OldName, QString& NewName)
{
    m_claimGone = false;
    try {
        if (!FileExists(OldName)) {
            m_claimGone = true;
            return false;
        }
        if (DDFileSettling(OldName))
            return false; // still being written: left for the next run
        const QString target = GetFileNameNoExt(OldName) + QLatin1Char('.') + gLoginWS;
        if (nameTaken(target))
            throw Error(QStringLiteral("File already exists: ") + target, 58);
        const QString source = resolvePath(OldName);
        const QString native =
            QFileInfo(source).absolutePath() + QLatin1Char('/') + QFileInfo(nativePath(target)).fileName();
        if (!QFile::rename(source, native)) {
            // Another workstation renamed it first: the file is gone, nothing to report.
            if (!QFileInfo::exists(source)) {
                m_claimGone = true;
                return false;
            }
            throw Error(QStringLiteral("Path/File access error: ") + OldName, 75);
        }
        NewName = target;
        failPoint("claimed");
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_ReNameFile"));
        return false;
    }
}

void fmLoadDDFile::MoveFileToLogDir(const QString& StoreID, const QString& OldName, bool Loaded)
{
    failPoint("filing");
    bool silent = false;
    try {
        if (!FileExists(OldName))
            return;
        const QString folder = GetPath(OldName);
        const QString base = GetFileNameNoExt(GetFileName(OldName));
        QString target;
        if (!Loaded) {
            target = AddSep(folder, QStringLiteral("\\")) + base + QStringLiteral(".TXT");
            // A file of that name sent again meanwhile stays waiting; the returned one is kept
            // beside it under a numbered name.
            for (int n = 1; nameTaken(target); ++n)
                target = AddSep(folder, QStringLiteral("\\")) + base + QStringLiteral(".TXT.") +
                         QString::number(n);
        } else {
            const bool plain = !StoreID.isEmpty() && StoreID != QLatin1String(".") &&
                               StoreID != QLatin1String("..") && !StoreID.contains(QLatin1Char('\\')) &&
                               !StoreID.contains(QLatin1Char('/')) && !StoreID.contains(QLatin1Char(':'));
            const QString logDir = folder + QStringLiteral("\\") + QStringLiteral("..\\LOG");
            QString chosen;
            if (plain) {
                const QString storeDir = folder + QStringLiteral("\\") + QStringLiteral("..\\") + StoreID;
                if (DirExists(storeDir)) {
                    chosen = storeDir;
                } else {
                    silent = true;
                    chosen = QDir().mkdir(nativePath(storeDir)) ? storeDir : logDir;
                }
            } else {
                silent = true;
                chosen = logDir;
            }
            target = chosen + QStringLiteral("\\") + base + QStringLiteral(".TXT");
            if (FileExists(target) && !QFile::remove(resolvePath(target)))
                throw Error(QStringLiteral("Permission denied: ") + target, 70);
        }
        sys().processEvents();
        if (!QFile::rename(resolvePath(OldName), nativePath(target)))
            throw Error(QStringLiteral("Path/File access error: ") + target, 75);
    } catch (...) {
        if (!silent)
            ErrorReport(QStringLiteral("fmLoadDDFile_MoveFileToLogDir"));
    }
}

std::unique_ptr<QLockFile> fmLoadDDFile::lockWorkstation()
{
    // Named after the workstation, not the program folder: two programs of one workstation would
    // claim files under the same name.
    const QString ws = gLoginWS.toUpper();
    const QString tag = isPlainSqlName(ws, u"-") ? ws : QString::fromLatin1(ws.toUtf8().toHex());
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + QStringLiteral("/zel-ddload-") + tag +
                                            QStringLiteral(".lock"));
    // The lock of a program that ended without releasing it (killed) is taken over at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

bool fmLoadDDFile::giveBackClaims(const QString& Dir)
{
    const QString suffix = QLatin1Char('.') + gLoginWS;
    if (gLoginWS.isEmpty() || gLoginWS.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return false;
    std::unique_ptr<QLockFile> own;
    if (!m_runLock) {
        own = lockWorkstation();
        if (!own)
            return false;
    }
    try {
        const QDir dir(resolvePath(Dir));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
            const QString name = fi.fileName();
            if (name.size() <= suffix.size() || !name.endsWith(suffix, Qt::CaseInsensitive))
                continue;
            WriteLog(QStringLiteral("交還未完成轉入的檔案:") + name);
            MoveFileToLogDir(QString(), AddSep(Dir, QStringLiteral("\\")) + name, false);
        }
    } catch (...) {
        ErrorLog(QStringLiteral("fmLoadDDFile_giveBackClaims"));
    }
    return true;
}

// ---- what a load run keeps ------------------------------------------------------------------

struct fmLoadDDFile::RunCache
{
    explicit RunCache(int capacity) : stores(capacity) {}
    StoreConnections stores;
    // Each connection's catalogue, with the connection it belongs to.
    QVector<std::pair<ConnectionPtr, std::shared_ptr<DDCatalogue>>> catalogues;
    // The store databases whose loader tables the run has checked (by connection string).
    QSet<QString> schemaChecked;
    QStringList files;
};

void fmLoadDDFile::RunCacheDeleter::operator()(RunCache* cache) const
{
    delete cache;
}

fmLoadDDFile::RunScope::RunScope(fmLoadDDFile& form) : m_form(form), m_own(!form.m_run)
{
    if (m_own)
        m_form.m_run.reset(new RunCache(StoreConnections::configuredCapacity()));
}

fmLoadDDFile::RunScope::~RunScope()
{
    if (m_own)
        m_form.m_run.reset();
}

std::shared_ptr<DDCatalogue> fmLoadDDFile::catalogueOf(const ConnectionPtr& cnn)
{
    std::shared_ptr<DDCatalogue> c, none;
    catalogues(cnn, nullptr, c, none);
    return c;
}

void fmLoadDDFile::catalogues(const ConnectionPtr& a, const ConnectionPtr& b,
                              std::shared_ptr<DDCatalogue>& ca, std::shared_ptr<DDCatalogue>& cb)
{
    const auto kept = [&](const ConnectionPtr& cnn) -> std::shared_ptr<DDCatalogue> {
        if (m_run && cnn)
            for (const auto& [c, catalogue] : std::as_const(m_run->catalogues))
                if (c == cnn)
                    return catalogue;
        return nullptr;
    };
    const auto keep = [&](const ConnectionPtr& cnn, const std::shared_ptr<DDCatalogue>& catalogue) {
        if (m_run && cnn)
            m_run->catalogues.append({cnn, catalogue});
    };
    ca = kept(a);
    cb = b ? kept(b) : nullptr;
    if (!ca && b && !cb) {
        auto [x, y] = DDCatalogue::readTogether(live(a), live(b));
        ca = std::move(x);
        cb = std::move(y);
        keep(a, ca);
        if (b != a)
            keep(b, cb);
        return;
    }
    if (!ca) {
        ca = std::make_shared<DDCatalogue>(live(a));
        keep(a, ca);
    }
    if (b && !cb) {
        cb = b == a ? ca : std::make_shared<DDCatalogue>(live(b));
        if (b != a)
            keep(b, cb);
    }
}

void fmLoadDDFile::forgetCatalogue(const Connection* cnn)
{
    if (!m_run)
        return;
    m_run->catalogues.removeIf([&](const auto& e) { return !cnn || e.first.get() == cnn; });
}

void fmLoadDDFile::setRunFiles(const QStringList& storeIDs)
{
    if (m_run)
        m_run->files = storeIDs;
}

void fmLoadDDFile::setRunPosition(int position)
{
    if (m_run)
        m_run->stores.setUpcoming(m_run->files, position);
}

QString fmLoadDDFile::connectStore(const QString& storeID)
{
    QString err;
    bool opened = false;
    if (!(m_run ? m_run->stores.connect(storeID, err, &opened) : (opened = ConnetStoreDB(storeID, err)))) {
        // An unexpected failure leaves the message empty: the file was not loaded all the same.
        return err.isEmpty() ? QStringLiteral("連接") + storeID + QStringLiteral("資料庫失敗") : err;
    }
    // A store database made before the loader's own tables gets them the first time a run opens
    // it, before any load of the run begins its transaction there.
    if (opened && m_run && !m_run->schemaChecked.contains(gStoreCnn->ConnectionString())) {
        m_run->schemaChecked.insert(gStoreCnn->ConnectionString());
        if (upgradeLoaderSchema(*gStoreCnn, false, QStringLiteral("fmLoadDDFile_ConnetStoreDB")))
            forgetCatalogue(gStoreCnn.get());
    }
    return QString();
}

// ---- store-day loader ----------------------------------------------------------------------

namespace {

// The ledger's condition for one store-day's records.
QString recordsOf(const QString& store, const QDateTime& day)
{
    return QStringLiteral(" FROM ") + kDDLoadRowTable + QStringLiteral(" WHERE StoreID = ") + QuotStr(store) +
           QStringLiteral(" AND OPDate = ") + QuotDate(day);
}

// The deletes of the day clearing of one database: first the rows that the store-day's earlier
// load recorded in DDLoadRow (of the tables named by `recorded`), with their records, then the
// rows dated on the store-day that no other store-day's file loaded. A table that the catalogue
// shows absent is left out; without a catalogue every statement is sent and a failing one ignored.
ClearingDeletes storeDayDeletes(bool hq, const QString& store, const QDateTime& day, DDCatalogue* catalogue,
                                const QStringList& recorded)
{
    ClearingDeletes out;
    out.values = {QuotDate(day), QuotDate(day.addDays(1)), QuotStr(store)};
    const bool ledger = catalogue && !catalogue->columns(kDDLoadRowTable).isEmpty();
    const auto present = [&](const QString& table) {
        return !catalogue || !catalogue->columns(table).isEmpty();
    };
    if (ledger && !recorded.isEmpty()) {
        // recordsOf(store, day), with the values numbered
        const QString mine =
            QStringLiteral(" FROM ") + kDDLoadRowTable + QStringLiteral(" WHERE StoreID = $3 AND OPDate = $1");
        // Prepared, the records' row numbers are read first and each row then found by its key:
        // a join of the two tables could be planned to read the table whole.
        for (const DDTxnTable& t : ddTxnTables())
            if (present(t.name) && recorded.contains(t.name, Qt::CaseInsensitive)) {
                const QString rows =
                    QStringLiteral("SELECT RowNo") + mine + QStringLiteral(" AND TableName = ") + QuotStr(t.name);
                const QString from = QStringLiteral("DELETE FROM ") + t.name;
                out.add(from + QStringLiteral(" WHERE RNo IN (") + rows + QStringLiteral(")"),
                        from + QStringLiteral(" WHERE RNo = ANY (ARRAY(") + rows + QStringLiteral("))"));
            }
        out.add(QStringLiteral("DELETE") + mine);
    }
    for (const DDTxnTable& t : ddTxnTables()) {
        if (t.merged || t.dateColumn.isEmpty() || !(hq ? t.clearHq : t.clearStore) || !present(t.name))
            continue;
        QString sql = QStringLiteral("DELETE FROM ") + t.name + QStringLiteral(" WHERE ") + t.dateColumn +
                      QStringLiteral(" >= $1 AND ") + t.dateColumn + QStringLiteral(" < $2");
        if (hq || t.storeInBoth)
            sql += QStringLiteral(" AND ") + t.storeColumn + QStringLiteral(" = $3");
        // Each row of the day is looked up in the records by the index on (TableName, RowNo): the
        // records of a year of store-days are never read whole. Prepared, the look-up stays one
        // for each row (OFFSET 0 keeps the server from turning it into a join).
        if (!ledger) {
            out.add(sql);
            continue;
        }
        const QString records = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + kDDLoadRowTable +
                                QStringLiteral(" r WHERE r.TableName = ") + QuotStr(t.name) +
                                QStringLiteral(" AND r.RowNo = ") + t.name + QStringLiteral(".RNo");
        out.add(sql + records + QStringLiteral(")"), sql + records + QStringLiteral(" OFFSET 0)"));
    }
    return out;
}

// The day clearing on both databases; the catalogues may be null (unknown).
void clearStoreDay(const QString& store, const QString& day, DDCatalogue* hqCatalogue,
                   DDCatalogue* storeCatalogue, const std::function<void()>& meanwhile = {})
{
    SetDBType();
    const QDateTime first = toDateValue(day);
    struct Target
    {
        Connection* cnn;
        bool hq;
        DDCatalogue* catalogue;
        QStringList recorded; // tables of which the store-day's earlier load recorded rows
    };
    QVector<Target> targets;
    runStep(OnError::Ignore, QString(), [&] {
        if (gZELMode)
            targets.append({&live(gCnn), true, hqCatalogue, {}});
    });
    runStep(OnError::Ignore, QString(), [&] {
        targets.append({&live(gStoreCnn), false, storeCatalogue, {}});
    });
    // What the store-day's earlier load recorded, asked of both databases side by side.
    const QString ask = QStringLiteral("SELECT DISTINCT TableName") + recordsOf(store, first);
    QVector<Target*> asking;
    for (Target& t : targets)
        if (t.catalogue && !t.catalogue->columns(kDDLoadRowTable).isEmpty())
            asking << &t;
    const bool together = asking.size() == 2 && asking[0]->cnn->pgHandle() && asking[1]->cnn->pgHandle() &&
                          asking[0]->cnn != asking[1]->cnn;
    for (Target* t : asking)
        runStep(OnError::Ignore, QString(), [&] {
            if (together)
                t->cnn->sendScript(ask);
            else
                for (RecordsetPtr rs = t->cnn->OpenRecordset(ask); !rs->EOF_(); rs->MoveNext())
                    t->recorded << valueText(rs->value(0));
        });
    if (together)
        for (Target* t : asking)
            runStep(OnError::Ignore, QString(), [&] {
                for (const QStringList& row : t->cnn->takeScriptRows())
                    t->recorded << row.value(0);
            });
    // The deletes of each database go to the server together, and the two databases clear at the
    // same time: their order within a database is kept, and those of one database do not depend
    // on the other's. One database for both: the statements of the store follow those of the
    // headquarters.
    QVector<std::pair<Connection*, ClearingDeletes>> work;
    for (const Target& t : std::as_const(targets)) {
        const ClearingDeletes deletes = storeDayDeletes(t.hq, store, first, t.catalogue, t.recorded);
        if (!work.isEmpty() && work.last().first == t.cnn) {
            work.last().second.statements << deletes.statements;
            work.last().second.shapes << deletes.shapes;
        } else {
            work.append({t.cnn, deletes});
        }
    }
    ignoredDeletesSideBySide(work, meanwhile);
}

} // namespace

bool fmLoadDDFile::ClearStoreTxnData(const QString& pvStoreID, const QString& pvTxnDate)
{
    if (!isDateText(pvTxnDate))
        return false;
    std::shared_ptr<DDCatalogue> hqCatalogue, storeCatalogue;
    runStep(OnError::Ignore, QString(), [&] { catalogues(gCnn, gStoreCnn, hqCatalogue, storeCatalogue); });
    clearStoreDay(pvStoreID, pvTxnDate, hqCatalogue.get(), storeCatalogue.get());
    return true;
}

void fmLoadDDFile::WriteTKLog(const QString& action, const QString& tkType, const QString& tkNo,
                              const QString& store, const QString& date, const QString& fileKey,
                              const QString& status)
{
    try {
        Connection& cnn = live(gCnn);
        const QString logMsg = ticketLogMsg(tkType, tkNo, store, date);
        const QString key = ticketLogKey(tkType, tkNo);
        const QString where =
            QStringLiteral(" from xxAPLOG Where ProgID = 'TKLOG' And ActionID = ") + QuotStr(action);
        // The ticket key as an exact prefix: no wildcard of the ticket number counts.
        const QString byKey = where + QStringLiteral(" And ") + auditPrefixCondition(cnn.kind(), QStringLiteral("LogMsg"), key);
        const QString remark = fileKey + QLatin1Char(':');
        // A row that the file's earlier load wrote keeps the status it had.
        const auto kept = m_tkMarks.constFind(action + QLatin1Char('\t') + logMsg);
        const bool keep = status.isEmpty() && kept != m_tkMarks.cend();
        if (cnn.pgHandle() && cnn.transactionDepth() > 0) {
            // One look-up for both questions (the very row, and any row of the ticket key: the
            // very row is one of those), sent with the savepoint.
            gSQL = QStringLiteral("Select LogMsg") + byKey;
            try {
                QStringList stored;
                for (const QStringList& row :
                     cnn.scriptRows(QStringLiteral("SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ") + gSQL))
                    stored << row.value(0);
                if (!stored.contains(logMsg))
                    WriteAPLog(QStringLiteral("TKLOG"), action, logMsg,
                               remark + ticketLogMark(status, keep ? &kept.value() : nullptr, stored.isEmpty()));
                cnn.ReleaseSavepoint(kStepSavepoint);
            } catch (...) {
                cnn.backToSavepoint(kStepSavepoint);
                throw;
            }
            return;
        }
        guarded(cnn, [&] {
            QString mark = status;
            const QString range = auditPrefixRange(cnn.kind(), QStringLiteral("LogMsg"), key);
            gSQL = QStringLiteral("Select RNo") + where + (range.isEmpty() ? QString() : QStringLiteral(" And ") + range) +
                   QStringLiteral(" And LogMsg = ") + QuotStr(logMsg);
            if (!cnn.OpenRecordset(gSQL)->EOF_())
                return;
            if (keep) {
                mark = kept.value();
            } else if (mark.isEmpty()) {
                gSQL = QStringLiteral("Select RNo") + byKey;
                if (!cnn.OpenRecordset(gSQL)->EOF_())
                    mark = QStringLiteral("異常");
            }
            WriteAPLog(QStringLiteral("TKLOG"), action, logMsg, remark + mark);
        });
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_WriteTKLog"));
    }
}

// The state of one store-day load: the sections of the file, what each database holds, the
// batches of rows on their way, and the counters that a failure names.
struct fmLoadDDFile::StoreDayLoad
{
    StoreDayLoad(fmLoadDDFile& f, const QString& file, const QString& sid, const QString& date,
                 const QString& key)
        : form(f), fileName(file), storeId(sid), txnDate(date), fileKey(key), hq(gCnn), store(gStoreCnn)
    {
        const QDateTime d = toDateValue(date);
        if (d.isValid()) {
            day = d.date();
            dayText = day.toString(QStringLiteral("yyyy/MM/dd"));
        }
    }
    fmLoadDDFile& form;
    QString fileName, storeId, txnDate, fileKey;
    ConnectionPtr hq, store;
    int lineNo = 0, recNo = 0, firstValueLine = 0;
    bool sawSection = false;
    bool ticketsLocked = false;
    // The store-day, when the date reads as one (else no row is the day clearing's).
    QDate day;
    QString dayText;

    // The tables and columns of each database, from its catalogue.
    std::shared_ptr<DDCatalogue> hqCatalogue, storeCatalogue;

    QString table; // empty: no section, or one that is skipped
    const DDTxnTable* entry = nullptr;
    bool toHq = false, toStore = false, isTKH = false, isTKI = false;
    QStringList columns;
    QString columnList;
    std::unique_ptr<TableTextBatch> hqBatch, storeBatch;
    int posStore = -1, posUStore = -1, posDateS = -1, posDateU = -1, posType = -1, posDelMark = -1;
    bool tkiHasFileDate = false;

    // Ticket lines gathered for merging together (PostgreSQL inside the load's transaction):
    // lines that cannot meet each other's rows, each ticket once and no ticket key the beginning
    // of another line's key or audit row. A line that would meet one merges after those before.
    struct TicketLine
    {
        int lineNo, recNo;
        SqlValueList values;
        QString key, saleMsg, redemptionMsg; // the ticket key, the LogMsg of its sale and redemption
    };
    QHash<QString, QString> ticketDays; // the days of the ticket lines' dates, by the date written
    QHash<QString, QDateTime> ticketDates; // the ticket lines' dates read, by the date written
    QVector<TicketLine> tickets;
    QSet<QString> ticketIds, ticketKeys, ticketPrefixes;
    static constexpr int kTicketsTogether = 2000;

    // How the rows of the current section are told apart in one database: those that the day
    // clearing finds again (dated on the store-day, of the store where the clearing asks) go to
    // the batch; the others are recorded in DDLoadRow (when the database has it).
    struct Routing
    {
        bool recording = false; // the database records rows in DDLoadRow
        bool byDate = false;    // the clearing finds rows of this table by the day of a column
        int dateAt = -1, storeAt = -1;
    };
    Routing hqRouting, storeRouting;
    // The current section's rows to record, per database, with their line and record numbers.
    struct Recorded
    {
        int lineNo, recNo;
        SqlValueList values;
    };
    QVector<Recorded> hqRecorded, storeRecorded;

    // A section's batch whose last COPY may still be on its way: the server takes it while the
    // next section is read. Nothing else may use its connection before it is settled.
    struct Sent
    {
        std::unique_ptr<TableTextBatch> batch;
        int firstValueLine = 0;
    };
    Sent hqSent, storeSent;
    // Store sections read to their end while the store still takes earlier ones: their rows held,
    // sent in the file's order as the connection comes free (pumpStore()), so that reading, the
    // headquarters' sections and its ticket merge go on meanwhile instead of waiting for the store.
    struct Queued
    {
        std::unique_ptr<TableTextBatch> batch;
        QVector<Recorded> recorded;
        QString table, columnList;
        const DDTxnTable* entry = nullptr;
        int firstValueLine = 0, rows = 0;
    };
    std::deque<Queued> storeQueue;
    int storeQueuedRows = 0, storeBatchRows = 0;
    static constexpr int kQueuedRows = 8192, kQueuedSections = 16;
    // A refusal that the store's connection gave while the headquarters worked (its tickets): the
    // store's rows come before those, so it is the load's failure, reported at the next step.
    std::exception_ptr storeDeferred;
    QString storeDeferredSql;
    // Both kinds of rows go to one database: every batch completes before the next statement.
    bool oneDb() const { return hq == store; }
    // Per database (PostgreSQL, two databases): the small sections' rows and the recorded rows,
    // gathered for the connection's next request instead of a round trip each.
    std::unique_ptr<StatementGather> hqGather, storeGather;
    // The first value line of each section read, in file order (for the record number of a line).
    QVector<int> valueStarts;

    StatementGather* gatherOf(bool inHq)
    {
        std::unique_ptr<StatementGather>& g = inHq ? hqGather : storeGather;
        Connection& cnn = inHq ? *hq : *store;
        if (!g && !oneDb() && cnn.pgHandle() && cnn.transactionDepth() > 0)
            g = std::make_unique<StatementGather>(cnn);
        return g.get();
    }

    static void settle(Sent& sent)
    {
        if (!sent.batch)
            return;
        sent.batch->finish();
        sent.batch.reset();
    }

    // One database's COPY still on its way and its current section's rows.
    static void settleRows(Sent& sent, const std::unique_ptr<TableTextBatch>& batch)
    {
        settle(sent);
        if (batch)
            batch->finish();
    }

    // Before any other statement on the headquarters connection.
    void settleHq()
    {
        settleRows(hqSent, hqBatch);
        if (hqGather)
            hqGather->complete();
    }

    void settleStore()
    {
        drainStore();
        settleRows(storeSent, storeBatch);
        if (storeGather)
            storeGather->complete();
    }

    // The headquarters' gathered statements sent on their way (its COPY on the way settled
    // first), while the current section has no rows of its own for it (the ticket lines, which
    // merge apart): its next use of the connection takes their outcome.
    void sendHqGathered()
    {
        if ((hqBatch && hqBatch->hasRows()) || !hqGather)
            return;
        settle(hqSent);
        hqGather->send();
    }

    // Everything of both databases in; what is still gathered goes to both servers together.
    void settleAll()
    {
        settleRows(hqSent, hqBatch);
        drainStore();
        settleRows(storeSent, storeBatch);
        for (StatementGather* g : {hqGather.get(), storeGather.get()})
            if (g)
                g->send();
        for (StatementGather* g : {hqGather.get(), storeGather.get()})
            if (g)
                g->finish();
    }

    // After a failure: what is still on its way or gathered is waited for (the connections are
    // then free for the rollback); a row refused there, before the failure found, is the one
    // to report.
    void finishGathers(std::exception_ptr& earlier)
    {
        for (StatementGather* g : {hqGather.get(), storeGather.get()}) {
            if (!g)
                continue;
            try {
                g->complete();
            } catch (...) {
                // A transaction that the failure already spoilt refuses everything: only a row
                // refused as such counts.
                if (!earlier && g->failedLine() > 0)
                    earlier = std::current_exception();
            }
        }
    }

    void endSection()
    {
        flushTickets();
        if (oneDb()) {
            if (hqBatch)
                hqBatch->flush();
            if (storeBatch)
                storeBatch->flush();
            insertRecorded(*hq, hqRecorded);
            insertRecorded(*store, storeRecorded);
        } else {
            // Both databases take their rows at the same time. The section's recorded rows go in
            // with its rows held (a small section: both into the gathered request, in the order
            // of the file's lines), or after its COPY.
            if (hqBatch)
                sendSection(hqBatch, hqSent, hqRecorded, *hq, hqGather.get(), table, columnList, entry,
                            firstValueLine);
            if (storeBatch && queuesForStore()) {
                // The store still takes earlier sections: this one waits its turn, rows held.
                if (storeQueue.size() >= kQueuedSections || storeQueuedRows + storeBatchRows > kQueuedRows)
                    drainStore();
                storeQueuedRows += storeBatchRows;
                storeQueue.push_back(Queued{std::move(storeBatch), std::move(storeRecorded), table, columnList,
                                            entry, firstValueLine, storeBatchRows});
                storeRecorded.clear();
            } else if (storeBatch) {
                sendSection(storeBatch, storeSent, storeRecorded, *store, storeGather.get(), table, columnList,
                            entry, firstValueLine);
            }
        }
        storeBatchRows = 0;
        hqBatch.reset();
        storeBatch.reset();
        table.clear();
        entry = nullptr;
    }

    // A section's rows on their way to one database (two databases): a small section's into the
    // gathered request, with its recorded rows first; else the COPY, left on its way (the earlier
    // one of the connection settled first), and the recorded rows gathered after it.
    void sendSection(std::unique_ptr<TableTextBatch>& batch, Sent& sent, QVector<Recorded>& rows, Connection& cnn,
                     StatementGather* gather, const QString& tableName, const QString& columnNames,
                     const DDTxnTable* tableEntry, int firstLine)
    {
        const bool gathers = batch->sendGathers();
        if (!gathers)
            settle(sent);
        if (gather) {
            if (gathers)
                insertRecorded(cnn, rows, gather, tableName, columnNames, tableEntry);
            batch->send();
            if (!gathers)
                insertRecorded(cnn, rows, gather, tableName, columnNames, tableEntry);
        } else {
            if (!rows.isEmpty()) {
                batch->finish();
                insertRecorded(cnn, rows, nullptr, tableName, columnNames, tableEntry);
            }
            batch->send();
        }
        if (gathers) {
            batch.reset();
            return;
        }
        sent.batch = std::move(batch);
        sent.firstValueLine = firstLine;
    }

    // The store's current section waits behind earlier ones instead of settling the store's COPY
    // on its way: its rows are all held, and sections wait already or (a COPY of its own to come)
    // the server still takes the last one.
    bool queuesForStore()
    {
        if (oneDb() || !storeGather || !storeBatch->holdsAll())
            return false;
        if (!storeQueue.empty())
            return true;
        return !storeBatch->sendGathers() && storeSent.batch && storeSent.batch->stillTaking();
    }

    // The store's first waiting section on its way (the one before it settled, waiting for it
    // unless this one only joins the gathered request).
    void sendQueued()
    {
        Queued q = std::move(storeQueue.front());
        storeQueue.pop_front();
        storeQueuedRows -= q.rows;
        sendSection(q.batch, storeSent, q.recorded, *store, storeGather.get(), q.table, q.columnList, q.entry,
                    q.firstValueLine);
    }

    // The connection's transaction may still take statements (PostgreSQL): nothing in it failed.
    static bool transactionStands(Connection& cnn)
    {
        pg_conn* pg = cnn.pgHandle();
        return pg && PQstatus(pg) == CONNECTION_OK && PQtransactionStatus(pg) == PQTRANS_INTRANS;
    }

    // The store's waiting sections sent as far as its connection is free, without waiting for the
    // server. With `quietly` (between the headquarters' statements of its tickets), a refusal
    // found is kept for the next step instead of thrown into the headquarters' work. When no
    // section waits and the current one has nothing for the store, what is gathered for the
    // store goes on its own.
    void pumpStore(bool quietly = false)
    {
        if (storeDeferred || (storeQueue.empty() && (toStore || !storeGather || !storeGather->hasUnsent())))
            return;
        const QString before = gSQL;
        try {
            while (!storeQueue.empty()) {
                if (!storeQueue.front().batch->sendGathers() && storeSent.batch && storeSent.batch->stillTaking())
                    break;
                sendQueued();
            }
            if (storeQueue.empty() && !toStore && storeGather && storeGather->hasUnsent() &&
                !(storeSent.batch && storeSent.batch->stillTaking())) {
                settle(storeSent);
                storeGather->send();
            }
        } catch (...) {
            if (!quietly)
                throw;
            storeDeferred = std::current_exception();
            storeDeferredSql = gSQL;
        }
        gSQL = before;
    }

    // Every waiting section of the store on its way, in order (waiting for the server as it must).
    void drainStore()
    {
        if (storeDeferred) {
            gSQL = storeDeferredSql;
            std::rethrow_exception(std::exchange(storeDeferred, nullptr));
        }
        while (!storeQueue.empty())
            sendQueued();
    }

    // The line and record of a row that a batch refused, when one did.
    bool failedRow(int& line, int& rec) const
    {
        for (const Sent* sent : {&hqSent, &storeSent})
            if (sent->batch && sent->batch->failedLine() > 0) {
                line = sent->batch->failedLine();
                rec = line - sent->firstValueLine + 1;
                return true;
            }
        for (const auto* batch : {hqBatch.get(), storeBatch.get()})
            if (batch && batch->failedLine() > 0) {
                line = batch->failedLine();
                rec = line - firstValueLine + 1;
                return true;
            }
        for (const StatementGather* g : {hqGather.get(), storeGather.get()})
            if (g && g->failedLine() > 0) {
                line = g->failedLine();
                const auto start = std::upper_bound(valueStarts.cbegin(), valueStarts.cend(), line);
                rec = line - (start == valueStarts.cbegin() ? line : *(start - 1)) + 1;
                return true;
            }
        return false;
    }

    void addRow(std::unique_ptr<TableTextBatch>& batch, Sent& sent, SqlValueList&& values)
    {
        if (batch->addSends()) {
            if (&sent == &storeSent)
                drainStore();
            settle(sent);
        }
        batch->add(lineNo, std::move(values));
        if (oneDb())
            batch->finish();
    }

    // A section line: the table and where its rows go.
    void startSection(const QString& line)
    {
        endSection();
        sawSection = true;
        const QString written = line.mid(9);
        const QString name = written.trimmed();
        recNo = 0;
        toHq = toStore = false;
        // A table name of the system: letters, digits and "_", and no longer than the databases
        // allow a name to be.
        if (name.size() > 128 || !isPlainSqlName(name))
            throw Error(QStringLiteral("Line %1: the table name is no plain name").arg(lineNo));
        entry = ddTxnTable(name);
        if (!entry) {
            // Only the store's own transaction tables come this way, never another table.
            WriteLog(QStringLiteral("交易檔的資料表不轉入: ") + name + QStringLiteral(" (") + fileName +
                     QStringLiteral(")"));
            return;
        }
        toStore = !storeCatalogue->columns(name).isEmpty();
        toHq = !hqCatalogue->columns(name).isEmpty();
        if (!toHq && !toStore) {
            entry = nullptr;
            return;
        }
        static const QStringList hqNever = {QStringLiteral("ORDERI"),  QStringLiteral("ORDERH"),
                                            QStringLiteral("INVOICE"), QStringLiteral("PO_H"),
                                            QStringLiteral("PO_I"),    QStringLiteral("M_SLIP")};
        if (toHq && hqNever.contains(written))
            toHq = false;
        table = name;
        isTKH = name == QLatin1String("TK_H");
        isTKI = name == QLatin1String("TK_I");
        if (isTKH || isTKI)
            toStore = false;
        // The store has nothing of this section (the headquarters' tickets at a file's end): what
        // is gathered for it goes now, and the store works on it meanwhile.
        if (!toStore && storeGather && storeGather->hasUnsent() && storeQueue.empty()) {
            settle(storeSent);
            storeGather->send();
        }
        pumpStore();
    }

    Routing routing(bool inHq) const
    {
        Routing r;
        // A file whose date is no date is loaded without any clearing, as ever.
        r.recording =
            day.isValid() && !(inHq ? hqCatalogue : storeCatalogue)->columns(kDDLoadRowTable).isEmpty();
        if (!r.recording || entry->dateColumn.isEmpty() || !(inHq ? entry->clearHq : entry->clearStore))
            return r;
        const auto at = [&](const QString& column) {
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        };
        r.dateAt = at(entry->dateColumn);
        r.storeAt = inHq || entry->storeInBoth ? at(entry->storeColumn) : -1;
        r.byDate = r.dateAt >= 0 && (r.storeAt >= 0 || !(inHq || entry->storeInBoth));
        return r;
    }

    // True when the day clearing of this store-day finds the row again in the database.
    bool clearedAgain(const Routing& r, const SqlValueList& values) const
    {
        if (!r.recording)
            return true; // nothing recorded: loaded as ever
        if (!r.byDate || r.dateAt >= values.size() || (r.storeAt >= 0 && r.storeAt >= values.size()))
            return false;
        const SqlValue& date = values.at(r.dateAt);
        if (date.kind != SqlLiteralKind::Text)
            return false;
        // 'YYYY/MM/DD ...' as the stores write dates, else whatever the date reader accepts.
        const QString& t = date.text;
        const bool sameDay = (t.size() > dayText.size() + 1 && t.at(0) == QLatin1Char('\'') &&
                              QStringView(t).mid(1, dayText.size()) == dayText &&
                              (t.at(dayText.size() + 1) == QLatin1Char('\'') ||
                               t.at(dayText.size() + 1) == QLatin1Char(' '))) ||
                             toDateValue(TrimQuote(t.trimmed())).date() == day;
        if (!sameDay)
            return false;
        if (r.storeAt < 0)
            return true;
        const SqlValue& st = values.at(r.storeAt);
        return st.kind == SqlLiteralKind::Text && TrimQuote(st.text.trimmed()) == storeId;
    }

    // The column line of the current section.
    void setColumns(const QString& line)
    {
        columns = line.split(QLatin1Char(','));
        columnList = columns.join(QLatin1Char(','));
        if (table.isEmpty())
            return;
        if (toHq)
            checkDDColumns(columns, hqCatalogue->columns(table), table);
        if (toStore)
            checkDDColumns(columns, storeCatalogue->columns(table), table);
        if (isTKI) {
            posStore = posUStore = posDateS = posDateU = posType = posDelMark = -1;
            tkiHasFileDate = false;
            for (int i = 0; i < columns.size(); ++i) {
                const QString u = columns[i].toUpper();
                if (u == QLatin1String("STOREID"))
                    posStore = i;
                else if (u == QLatin1String("USTOREID"))
                    posUStore = i;
                else if (u == QLatin1String("TKDATES"))
                    posDateS = i;
                else if (u == QLatin1String("TKDATEU"))
                    posDateU = i;
                else if (u == QLatin1String("TKTYPE"))
                    posType = i;
                else if (u == QLatin1String("DELMARK"))
                    posDelMark = i;
                else if (u == QLatin1String("FILEDATE"))
                    tkiHasFileDate = true;
            }
            if (toHq) {
                settleHq();
                // Two workstations merging the same new ticket: the second waits here until the
                // first has committed, and then finds the ticket.
                if (!ticketsLocked && hq->kind() == DbKind::PostgreSQL) {
                    gSQL = QStringLiteral("LOCK TABLE TK_I IN SHARE ROW EXCLUSIVE MODE");
                    hq->Execute(gSQL);
                    ticketsLocked = true;
                    pumpStore();
                }
                // The file's earlier ticket audit rows, by the file key as an exact prefix; the
                // statuses they had are kept for the rows written again.
                const QString prefix = fileKey + QLatin1Char(':');
                const QString where =
                    QStringLiteral(" WHERE ") + auditPrefixCondition(hq->kind(), QStringLiteral("Remark"), prefix);
                gSQL = QStringLiteral("SELECT ActionID, LogMsg, Remark FROM xxAPLog") + where +
                       QStringLiteral(" AND ProgID = 'TKLOG'");
                for (RecordsetPtr rs = hq->OpenRecordset(gSQL); !rs->EOF_(); rs->MoveNext())
                    form.m_tkMarks.insert(valueText(rs->value(0)) + QLatin1Char('\t') +
                                              valueText(rs->value(1)),
                                          valueText(rs->value(2)).mid(prefix.size()));
                pumpStore();
                gSQL = QStringLiteral("DELETE FROM xxAPLog") + where;
                hq->Execute(gSQL);
                pumpStore();
            }
            return;
        }
        hqRouting = toHq ? routing(true) : Routing();
        storeRouting = toStore ? routing(false) : Routing();
        // Without the types from the catalogue a batch asks the server for them.
        if (toHq) {
            const QVector<int> types = hqCatalogue->columnTypes(table, columns);
            if (types.isEmpty())
                settleHq();
            hqBatch = std::make_unique<TableTextBatch>(*hq, table, columns, fileName, true, types, gatherOf(true));
            if (oneDb())
                hqBatch->setStreaming(false);
            else
                hqBatch->holdWhile([this] { return hqSent.batch && hqSent.batch->stillTaking(); });
        }
        if (toStore) {
            const QVector<int> types = storeCatalogue->columnTypes(table, columns);
            if (types.isEmpty())
                settleStore();
            storeBatch =
                std::make_unique<TableTextBatch>(*store, table, columns, fileName, true, types, gatherOf(false));
            if (oneDb())
                storeBatch->setStreaming(false);
            else
                storeBatch->holdWhile(
                    [this] { return !storeQueue.empty() || (storeSent.batch && storeSent.batch->stillTaking()); });
        }
    }

    void valueLine(const QString& line)
    {
        ++recNo;
        if (!storeQueue.empty() && (recNo & 15) == 0)
            pumpStore();
        if (line.isEmpty())
            throw Error(QStringLiteral("Empty line among the value lines"));
        SqlValueList values;
        if (given) {
            std::optional<AheadLine> split = std::exchange(given, std::nullopt);
            if (split->failure)
                std::rethrow_exception(split->failure);
            values = std::move(split->values);
        } else {
            values = splitDDValueLine(line, HashRule::FirstChar, lastSplit);
        }
        if (isTKI) {
            if (toHq)
                queueTicket(std::move(values));
        } else {
            bool toHqBatch = hqBatch != nullptr, toStoreBatch = storeBatch != nullptr;
            if (toHqBatch && !clearedAgain(hqRouting, values)) {
                hqRecorded.append(Recorded{lineNo, recNo, values});
                toHqBatch = false;
            }
            if (toStoreBatch && !clearedAgain(storeRouting, values)) {
                storeRecorded.append(Recorded{lineNo, recNo, values});
                toStoreBatch = false;
            }
            if (toHqBatch && toStoreBatch) {
                SqlValueList copy = values;
                addRow(hqBatch, hqSent, std::move(copy));
            } else if (toHqBatch) {
                addRow(hqBatch, hqSent, std::move(values));
            }
            if (toStoreBatch) {
                addRow(storeBatch, storeSent, std::move(values));
                ++storeBatchRows;
            }
        }
        if (recNo == 1)
            failPoint("section");
    }

    // The section's rows that the day clearing would not find again, each inserted with its record
    // in DDLoadRow (nothing of the connection may be on its way); a refused row names its line.
    // With a gather (PostgreSQL), the rows go in one statement with the connection's next
    // request, and row by row when that is refused.
    void insertRecorded(Connection& cnn, QVector<Recorded>& rows, StatementGather* gather = nullptr)
    {
        insertRecorded(cnn, rows, gather, table, columnList, entry);
    }

    // The same for the section of the table, columns and entry given (one that waited its turn).
    void insertRecorded(Connection& cnn, QVector<Recorded>& rows, StatementGather* gather, const QString& table,
                        const QString& columnList, const DDTxnTable* entry)
    {
        if (rows.isEmpty())
            return;
        const QString head = QStringLiteral("INSERT INTO ") + kDDLoadRowTable +
                             QStringLiteral(" (StoreID, OPDate, TableName, RowNo) ");
        const QString keys = QuotStr(storeId) + QStringLiteral(", ") + QuotDate(txnDate) +
                             QStringLiteral(", ") + QuotStr(entry->name);
        const auto insertOf = [table = table, columnList = columnList](const QVector<Recorded>& rows,
                                                                       qsizetype first, qsizetype count) {
            QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + columnList +
                          QStringLiteral(" ) VALUES ");
            for (qsizetype i = first; i < first + count; ++i)
                sql += (i > first ? QStringLiteral(", ( ") : QStringLiteral("( ")) +
                       joinSqlValues(rows[i].values) + QStringLiteral(" )");
            return sql;
        };
        const auto pgStatementOf = [insertOf, head, keys](const QVector<Recorded>& rows, qsizetype first,
                                                          qsizetype count) {
            return QStringLiteral("WITH r AS (") + insertOf(rows, first, count) +
                   QStringLiteral(" RETURNING RNo) ") + head + QStringLiteral("SELECT ") + keys +
                   QStringLiteral(", RNo FROM r");
        };
        if (gather) {
            auto kept = std::make_shared<QVector<Recorded>>(std::move(rows));
            rows.clear();
            gSQL = pgStatementOf(*kept, 0, kept->size());
            Connection* c = &cnn;
            gather->add(gSQL, [c, kept, pgStatementOf](int& failedLine) {
                for (qsizetype i = 0; i < kept->size(); ++i) {
                    gSQL = pgStatementOf(*kept, i, 1);
                    try {
                        c->Execute(gSQL);
                    } catch (...) {
                        failedLine = kept->at(i).lineNo;
                        throw;
                    }
                }
            });
            return;
        }
        const auto insert = [&](qsizetype first, qsizetype count) { return insertOf(rows, first, count); };
        const auto pgStatement = [&](qsizetype first, qsizetype count) {
            return pgStatementOf(rows, first, count);
        };
        // The counters name a refused row; the file's reading goes on from where it was.
        const int readLine = lineNo, readRec = recNo;
        lineNo = rows.first().lineNo;
        recNo = rows.first().recNo;
        bool done = false;
        if (cnn.kind() == DbKind::PostgreSQL && rows.size() > 1) {
            // All rows in one statement; when it is refused, row by row to find the line.
            gSQL = pgStatement(0, rows.size());
            try {
                cnn.Execute(QStringLiteral("SAVEPOINT ") + kBatchSavepoint + QStringLiteral("; ") + gSQL +
                            QStringLiteral("; RELEASE SAVEPOINT ") + kBatchSavepoint);
                done = true;
            } catch (...) {
                cnn.backToSavepoint(kBatchSavepoint);
            }
        }
        for (qsizetype i = 0; !done && i < rows.size(); ++i) {
            lineNo = rows[i].lineNo;
            recNo = rows[i].recNo;
            if (cnn.kind() == DbKind::PostgreSQL) {
                gSQL = pgStatement(i, 1);
                cnn.Execute(gSQL);
                continue;
            }
            gSQL = insert(i, 1);
            cnn.Execute(gSQL);
            gSQL = head + QStringLiteral("VALUES (") + keys + QStringLiteral(", ") +
                   (cnn.kind() == DbKind::SQLite ? QStringLiteral("last_insert_rowid()")
                                                 : QStringLiteral("@@IDENTITY")) +
                   QStringLiteral(")");
            cnn.Execute(gSQL);
        }
        rows.clear();
        lineNo = readLine;
        recNo = readRec;
    }

    // A ticket's stored sale (or redemption) that the file's line contradicts: another store or
    // another date, where both name one. With `dates`, the date texts of the file read before are
    // kept there (a file's tickets share few dates).
    static bool ticketConflict(const QString& stStore, const QVariant& stDate, const QString& fStore,
                               const QString& fDate, QHash<QString, QDateTime>* dates = nullptr)
    {
        if (stStore.isEmpty() || valueText(stDate).isEmpty() || fStore.isEmpty() || fDate.isEmpty())
            return false;
        const QDateTime a = toDateValue(stDate);
        if (!a.isValid())
            throw Error(QStringLiteral("Type mismatch"), 13);
        if (stStore != fStore)
            return true;
        if (!dates)
            return a != requireDate(fDate);
        auto known = dates->constFind(fDate);
        if (known == dates->cend())
            known = dates->insert(fDate, requireDate(fDate));
        return a != known.value();
    }

    // The activity log's entry of a contradicted ticket line.
    QString ticketConflictText(const QString& valuesList) const
    {
        return kCrLf + QStringLiteral("StoreID = ") + storeId + kCrLf + QStringLiteral("OPDate = ") + txnDate + kCrLf +
               QStringLiteral("Date = ") + valuesList + kCrLf;
    }

    // A text array literal that the server reads as one value ('{"a","b"}'::text[]): each text in
    // double quotes with its quotes and backslashes escaped for the array, apostrophes doubled.
    static QString textArray(const QStringList& texts)
    {
        QString out = QStringLiteral("{");
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            appendArrayText(out, texts[i]);
        }
        return QuotStr(out + QLatin1Char('}')) + QStringLiteral("::text[]");
    }

    // Every "_"-ended beginning of the text, the text itself included when it ends so.
    static QStringList underscorePrefixes(const QString& text)
    {
        QStringList out;
        for (qsizetype i = text.indexOf(QLatin1Char('_')); i >= 0; i = text.indexOf(QLatin1Char('_'), i + 1))
            out << text.left(i + 1);
        return out;
    }

    void queueTicket(SqlValueList&& values)
    {
        const bool together = hq->kind() == DbKind::PostgreSQL && hq->pgHandle() && hq->transactionDepth() > 0 &&
                              posType >= 0 && posType < values.size() && !values.isEmpty() &&
                              values[0].kind == SqlLiteralKind::Text && values[posType].kind == SqlLiteralKind::Text &&
                              std::min({posStore, posUStore, posDateS, posDateU, posDelMark}) >= 0 &&
                              std::max({posStore, posUStore, posDateS, posDateU, posDelMark}) < values.size();
        QString key;
        QStringList texts;
        if (together) {
            key = ticketLogKey(values[posType].text, values[0].text);
            if (auditPrefixRange(DbKind::PostgreSQL, QStringLiteral("LogMsg"), key).isEmpty()) {
                key.clear();
            } else {
                texts << key
                      << ticketLogMsg(values[posType].text, values[0].text, ticketText(values, posStore),
                                      ticketText(values, posDateS), &ticketDays)
                      << ticketLogMsg(values[posType].text, values[0].text, ticketText(values, posUStore),
                                      ticketText(values, posDateU), &ticketDays);
            }
        }
        if (key.isEmpty()) {
            // One by one, after the lines gathered before it.
            flushTickets();
            mergeTicket(values);
            return;
        }
        const QString id = values[0].text.trimmed() + QLatin1Char('\t') + values[posType].text.trimmed();
        bool meets = ticketIds.contains(id) || ticketPrefixes.contains(key);
        for (const QString& t : std::as_const(texts))
            for (const QString& p : underscorePrefixes(t))
                meets = meets || ticketKeys.contains(p);
        if (meets)
            flushTickets();
        ticketIds.insert(id);
        ticketKeys.insert(key);
        for (const QString& t : std::as_const(texts))
            for (const QString& p : underscorePrefixes(t))
                ticketPrefixes.insert(p);
        tickets.append(TicketLine{lineNo, recNo, std::move(values), key, texts[1], texts[2]});
        if (tickets.size() >= kTicketsTogether)
            flushTickets();
    }

    // Merges the gathered ticket lines: together when that goes through, else one by one (which
    // then names a refused line and reports as ever).
    void flushTickets()
    {
        if (tickets.isEmpty())
            return;
        QVector<TicketLine> lines;
        lines.swap(tickets);
        ticketIds.clear();
        ticketKeys.clear();
        ticketPrefixes.clear();
        settleHq();
        pumpStore();
        const int readLine = lineNo, readRec = recNo;
        bool done = false;
        try {
            done = mergeTogether(lines);
        } catch (...) {
            done = false;
        }
        if (!done) {
            hq->backToSavepoint(kBatchSavepoint);
            for (const TicketLine& t : std::as_const(lines)) {
                lineNo = t.lineNo;
                recNo = t.recNo;
                mergeTicket(t.values);
            }
        }
        lineNo = readLine;
        recNo = readRec;
    }

    // The merges of lines that meet none of each other's rows, exactly as one by one: the ticket
    // rows and the audit rows of their keys read in two statements, the outcomes worked out in
    // line order, then the new tickets, the updates and the audit rows written in three, all
    // under a savepoint. False (or a throw) leaves the savepoint for the caller to go back to.
    bool mergeTogether(const QVector<TicketLine>& lines)
    {
        Connection& cnn = *hq;
        // The look-ups run under a savepoint of their own, rolled back after them (they only
        // read), so that what is set for them holds for them alone: planned without compiling
        // (and the audit look-up without sorting, below).
        // Their plan is costed for a range of unknown width per key, far above the few rows each
        // key reads; on a large audit log that cost has the server compile the plan (JIT) for
        // longer than the whole batch takes otherwise. The same request reads the server's current
        // time, the file date of the rows written below: it is the transaction's start, the time
        // that the current-time expression gives every statement in it.
        const QVector<QStringList> first = cnn.scriptRows(
            QStringLiteral("SAVEPOINT ") + kBatchSavepoint + QStringLiteral("; SAVEPOINT ") + kLookSavepoint +
            QStringLiteral("; SELECT now(); SELECT set_config('jit', 'off', true) WHERE current_setting('jit', true) "
                           "IS NOT NULL"));
        if (first.isEmpty() || first.first().value(0).isEmpty())
            return false;
        // Between the headquarters' requests the store's waiting sections go on.
        pumpStore(true);
        const SqlValue now{QLatin1Char('\'') + first.first().value(0) + QLatin1Char('\''), SqlLiteralKind::Text};
        // The lines' tickets and keys go to the server as arrays, one value each, which it reads far
        // faster than rows of values; a line is its place in them (counted from 1).
        QStringList nos, types, keys, uppers, lengths;
        for (const TicketLine& line : lines) {
            nos << sqlTextContent(line.values[0].text);
            types << sqlTextContent(line.values[posType].text);
            keys << line.key;
            QString upper = line.key;
            upper.back() = QChar(upper.back().unicode() + 1);
            uppers << upper;
            lengths << QString::number(line.key.size());
        }
        // The first row of each ticket, as the one-by-one look-up reads it.
        // (Each line's look-up on its own, over the table's index, whatever the number of lines.)
        gSQL = QStringLiteral("SELECT v.i, t.* FROM unnest(") + textArray(nos) + QStringLiteral(", ") + textArray(types) +
               QStringLiteral(") WITH ORDINALITY v(no, ty, i) CROSS JOIN LATERAL (SELECT StoreID, UStoreID, TKDateS, "
                              "TKDateU FROM TK_I WHERE tkNo = v.no AND TKType = v.ty ORDER BY ctid LIMIT 1) t");
        QHash<int, std::array<QVariant, 4>> stored;
        for (RecordsetPtr rs = cnn.OpenRecordset(gSQL); !rs->EOF_(); rs->MoveNext())
            stored.insert(rs->value(0).toInt() - 1,
                          {rs->value(QStringLiteral("StoreID")), rs->value(QStringLiteral("UStoreID")),
                           rs->value(QStringLiteral("TKDateS")), rs->value(QStringLiteral("TKDateU"))});
        pumpStore(true);
        // The audit rows of each line's ticket key (an exact prefix, over the index; OFFSET 0 keeps
        // the look-up per key, which statistics of a table grown since its last analysis would
        // otherwise turn into one pass over all the ticket rows). Each key's rows are asked for in
        // the order of the ticket index, and planned without sorting: only that index serves the
        // look-up without a sort, whatever the statistics say. (Statistics taken while the log
        // held few ticket rows make the index on the action and date, which serves the program
        // alone, look as cheap, and that one reads every ticket row once per key.) The merge
        // below only searches each key's rows, so their order does not matter.
        gSQL = QStringLiteral("SELECT v.i, a.ActionID, a.LogMsg FROM unnest(") + textArray(keys) + QStringLiteral(", ") +
               textArray(uppers) + QStringLiteral(", '{") + lengths.join(QLatin1Char(',')) +
               QStringLiteral("}'::int[]) WITH ORDINALITY v(k, u, n, i) CROSS JOIN LATERAL (SELECT ActionID, LogMsg FROM "
                              "xxAPLOG WHERE ProgID = 'TKLOG' AND left(LogMsg, 200) COLLATE \"C\" >= v.k COLLATE \"C\" "
                              "AND left(LogMsg, 200) COLLATE \"C\" < v.u COLLATE \"C\" AND left(LogMsg, v.n) = v.k "
                              "ORDER BY left(LogMsg, 200) COLLATE \"C\" OFFSET 0) a");
        QHash<int, QStringList> audited; // line -> "action\tLogMsg"
        for (const QStringList& row :
             cnn.scriptRows(QStringLiteral("SET LOCAL enable_sort = off; ") + gSQL + QStringLiteral("; ROLLBACK TO SAVEPOINT ") +
                            kLookSavepoint + QStringLiteral("; RELEASE SAVEPOINT ") + kLookSavepoint))
            audited[row.value(0).toInt() - 1] << row.value(1) + QLatin1Char('\t') + row.value(2);
        pumpStore(true);

        const QString sold_ = QStringLiteral("票券售出");
        const QString redeemed_ = QStringLiteral("票券回收");
        const QString remark = fileKey + QLatin1Char(':');
        // The audit rows stream to the server by COPY while the outcomes are worked out (nothing
        // else uses the connection until it is finished below), so that the server writes them
        // and their indexes while the client goes on. Given up half way (a line that fails, or
        // false), the COPY is ended by the batch's destructor and the caller goes back to the
        // savepoint.
        const QStringList auditCols = APLogColumns();
        TableTextBatch auditBatch(cnn, QStringLiteral("xxAPLOG"), auditCols, fileName, true,
                                  hqCatalogue->columnTypes(QStringLiteral("xxAPLOG"), auditCols));
        // The literals that every audit row of an action shares (all but its message and remark).
        QHash<QString, SqlValueList> auditHeads;
        for (const QString& action : {sold_, redeemed_}) {
            const QStringList literals = APLogValues(QStringLiteral("TKLOG"), action, QString(), QString());
            SqlValueList head;
            for (qsizetype c = 0; c + 3 < literals.size(); ++c)
                head.append(SqlValue{literals[c], SqlLiteralKind::Text});
            auditHeads.insert(action, head);
        }
        QHash<QString, QString> quotedDates; // the date literals of the updates, by the date written
        const auto quotedDate = [&](const QString& date) {
            auto known = quotedDates.constFind(date);
            if (known == quotedDates.cend())
                known = quotedDates.insert(date, QuotDate(date));
            return known.value();
        };
        QVector<SqlValueList> inserts;
        QStringList updates, logLines;
        for (int i = 0; i < lines.size(); ++i) {
            const SqlValueList& values = lines[i].values;
            const QString tkNo = values[0].text;
            const QString tkType = values[posType].text;
            const QString sellStore = ticketText(values, posStore);
            const QString saleDate = ticketText(values, posDateS);
            const QString redeemStore = ticketText(values, posUStore);
            const QString redeemDate = ticketText(values, posDateU);
            const QString delMark = ticketText(values, posDelMark);
            const bool sold = !sellStore.isEmpty() && !saleDate.isEmpty();
            const bool redeemed = !redeemStore.isEmpty() && !redeemDate.isEmpty();
            const auto audit = [&](const QString& action, const QString& logMsg, const QString& status) {
                bool any = false;
                for (const QString& a : audited.value(i)) {
                    if (!a.startsWith(action + QLatin1Char('\t')))
                        continue;
                    if (QStringView(a).mid(action.size() + 1) == logMsg)
                        return;
                    any = true;
                }
                const auto kept = form.m_tkMarks.constFind(action + QLatin1Char('\t') + logMsg);
                const bool keep = status.isEmpty() && kept != form.m_tkMarks.cend();
                // The row as APLogValues gives it: the action's shared literals, then the message
                // and the remark quoted alike, then the batch's current time.
                SqlValueList row = auditHeads.value(action);
                row.append(SqlValue{QuotVar(logMsg).toString(), SqlLiteralKind::Text});
                row.append(SqlValue{
                    QuotVar(remark + ticketLogMark(status, keep ? &kept.value() : nullptr, !any)).toString(),
                    SqlLiteralKind::Text});
                row.append(now);
                auditBatch.add(lineNo, std::move(row));
            };
            const auto found = stored.constFind(i);
            if (found == stored.cend()) {
                if (tkiHasFileDate)
                    return false;
                SqlValueList row = values;
                row.append(now);
                inserts << std::move(row);
                if (sold)
                    audit(sold_, lines[i].saleMsg, QString());
                if (redeemed)
                    audit(redeemed_, lines[i].redemptionMsg, QString());
                continue;
            }
            const QString storedStore = valueText(found.value()[0]);
            const QString storedUStore = valueText(found.value()[1]);
            const QVariant& storedDateS = found.value()[2];
            const QVariant& storedDateU = found.value()[3];
            const bool saleConflict = ticketConflict(storedStore, storedDateS, sellStore, saleDate, &ticketDates);
            const bool redeemConflict =
                ticketConflict(storedUStore, storedDateU, redeemStore, redeemDate, &ticketDates);
            if (saleConflict || redeemConflict) {
                const QString conflictText = ticketConflictText(joinSqlValues(values));
                if (saleConflict) {
                    logLines << conflictText;
                    audit(sold_, lines[i].saleMsg, QStringLiteral("異常"));
                }
                if (redeemConflict) {
                    logLines << conflictText;
                    audit(redeemed_, lines[i].redemptionMsg, QStringLiteral("異常"));
                }
                continue;
            }
            if (sold)
                audit(sold_, lines[i].saleMsg, QString());
            if (redeemed)
                audit(redeemed_, lines[i].redemptionMsg, QString());
            // The line's update as one row of the batch's update: the ticket, whether the sale and
            // the redemption are filled in, their values, the delete mark.
            const bool setSale = !sellStore.isEmpty() && storedStore.isEmpty();
            const bool setRedemption = !redeemStore.isEmpty() && storedUStore.isEmpty();
            if (setSale || setRedemption)
                updates << QStringLiteral("(") + tkNo + QStringLiteral(", ") + tkType + QStringLiteral(", ") +
                               (setSale ? QStringLiteral("TRUE, ") + QuotStr(sellStore) + QStringLiteral(", ") + quotedDate(saleDate)
                                        : QStringLiteral("FALSE, NULL, NULL")) +
                               QStringLiteral(", ") +
                               (setRedemption ? QStringLiteral("TRUE, ") + QuotStr(redeemStore) + QStringLiteral(", ") +
                                                    quotedDate(redeemDate)
                                              : QStringLiteral("FALSE, NULL, NULL")) +
                               QStringLiteral(", ") + QuotStr(delMark) + QStringLiteral(")");
        }
        // The audit rows complete, then the new tickets go in by COPY and the updates as one
        // statement: a statement of many rows of values costs the server more to read and plan
        // than to run. The lines of a batch are of distinct tickets, so each stored ticket meets
        // one update.
        auditBatch.flush();
        pumpStore(true);
        if (!inserts.isEmpty()) {
            const QStringList cols = QStringList(columns) << QStringLiteral("filedate");
            TableTextBatch batch(cnn, table, cols, fileName, true, hqCatalogue->columnTypes(table, cols));
            for (qsizetype i = 0; i < inserts.size(); ++i)
                batch.add(lineNo, std::move(inserts[i]));
            batch.flush();
            pumpStore(true);
        }
        // The updates and the savepoint's release go in one request (the first failure stops it,
        // and the batch goes back as at any other failure).
        gSQL.clear();
        if (!updates.isEmpty())
            gSQL = QStringLiteral("UPDATE TK_I SET StoreID = CASE WHEN v.s THEN v.st ELSE TK_I.StoreID END, TKDateS = "
                                  "CASE WHEN v.s THEN CAST(v.ds AS timestamp) ELSE TK_I.TKDateS END, UStoreID = CASE "
                                  "WHEN v.u THEN v.ust ELSE TK_I.UStoreID END, TKDateU = CASE WHEN v.u THEN CAST(v.du "
                                  "AS timestamp) ELSE TK_I.TKDateU END, DelMark = v.dm, UpdDate = ") +
                   gNowSQL + QStringLiteral(" FROM (VALUES ") + updates.join(QStringLiteral(", ")) +
                   QStringLiteral(") v(no, ty, s, st, ds, u, ust, du, dm) WHERE TK_I.TKNo = v.no AND TK_I.TKType = v.ty; ");
        gSQL += QStringLiteral("RELEASE SAVEPOINT ") + kBatchSavepoint;
        cnn.Execute(gSQL);
        for (const QString& l : std::as_const(logLines))
            WriteLog(l);
        return true;
    }

    void mergeTicket(const SqlValueList& values)
    {
        settleHq();
        const QString valuesList = joinSqlValues(values);
        const QString tkNo = valueAt(values, 0).text;
        const QString tkType = valueAt(values, posType).text;
        gSQL = QStringLiteral("select * from TK_I ") + QStringLiteral(" where tkNo = ") + tkNo +
               QStringLiteral("   AND TKType = ") + tkType;
        RecordsetPtr rs = hq->OpenRecordset(gSQL);
        const QString sellStore = ticketText(values, posStore);
        const QString saleDate = ticketText(values, posDateS);
        const QString redeemStore = ticketText(values, posUStore);
        const QString redeemDate = ticketText(values, posDateU);
        const QString delMark = ticketText(values, posDelMark);
        const bool sold = !sellStore.isEmpty() && !saleDate.isEmpty();
        const bool redeemed = !redeemStore.isEmpty() && !redeemDate.isEmpty();
        const QString sold_ = QStringLiteral("票券售出");
        const QString redeemed_ = QStringLiteral("票券回收");
        if (rs->EOF_()) {
            if (tkiHasFileDate)
                throw Error(QStringLiteral("column \"filedate\" specified more than once"));
            gSQL = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" ( ") + columnList +
                   QStringLiteral(" , filedate ) ") + QStringLiteral(" Values ( ") + valuesList +
                   QStringLiteral(",") + gNowSQL + QStringLiteral(" ) ");
            hq->Execute(gSQL);
            if (sold)
                form.WriteTKLog(sold_, tkType, tkNo, sellStore, saleDate, fileKey);
            if (redeemed)
                form.WriteTKLog(redeemed_, tkType, tkNo, redeemStore, redeemDate, fileKey);
            return;
        }
        const QString storedStore = valueText(rs->value(QStringLiteral("StoreID")));
        const QString storedUStore = valueText(rs->value(QStringLiteral("UStoreID")));
        const QVariant storedDateS = rs->value(QStringLiteral("TKDateS"));
        const QVariant storedDateU = rs->value(QStringLiteral("TKDateU"));
        const bool saleConflict = ticketConflict(storedStore, storedDateS, sellStore, saleDate);
        const bool redeemConflict = ticketConflict(storedUStore, storedDateU, redeemStore, redeemDate);
        const QString conflictText = ticketConflictText(valuesList);
        if (saleConflict) {
            WriteLog(conflictText);
            form.WriteTKLog(sold_, tkType, tkNo, sellStore, saleDate, fileKey, QStringLiteral("異常"));
        }
        if (redeemConflict) {
            WriteLog(conflictText);
            form.WriteTKLog(redeemed_, tkType, tkNo, redeemStore, redeemDate, fileKey,
                            QStringLiteral("異常"));
        }
        if (saleConflict || redeemConflict)
            return;
        QString set;
        if (!sellStore.isEmpty() && storedStore.isEmpty())
            set += QStringLiteral(", StoreID =  ") + QuotStr(sellStore) + QStringLiteral(", TKDateS =  ") +
                   QuotDate(saleDate);
        if (sold)
            form.WriteTKLog(sold_, tkType, tkNo, sellStore, saleDate, fileKey);
        if (!redeemStore.isEmpty() && storedUStore.isEmpty())
            set += QStringLiteral(", UStoreID =  ") + QuotStr(redeemStore) + QStringLiteral(", TKDateU =  ") +
                   QuotDate(redeemDate);
        if (redeemed)
            form.WriteTKLog(redeemed_, tkType, tkNo, redeemStore, redeemDate, fileKey);
        if (!set.isEmpty()) {
            gSQL = QStringLiteral(" Update TK_I Set ") + set.mid(1) + QStringLiteral(" , DelMark = ") +
                   QuotStr(delMark) + QStringLiteral(" , UpdDate = ") + gNowSQL +
                   QStringLiteral(" Where TKNO = ") + tkNo + QStringLiteral("   and TKType = ") + tkType;
            hq->Execute(gSQL);
        }
    }

    // Lines read ahead of their turn (while the servers clear the day), each value line split
    // already (or the failure of its split, thrown if its turn comes to be split); a failure to
    // read ends them and is thrown at its turn.
    struct AheadLine
    {
        QString line;
        bool value = false;
        SqlValueList values;
        std::exception_ptr failure;
    };
    std::deque<AheadLine> ahead;
    std::exception_ptr aheadEnd;
    bool aheadAtEnd = false;
    // The values of the line that nextLine() gave last, when it was split ahead.
    std::optional<AheadLine> given;
    // The value line split last, whose repeated fields the next one takes again.
    DDValueLineMemo lastSplit;

    // Reads and splits the file's first lines while both connections are busy with the day
    // clearing (up to kAheadLines, or until both servers have answered): the client's work on
    // them is done while the servers work.
    void readAhead(AnsiLineReader& reader)
    {
        constexpr int kAheadLines = 2000, kAskEvery = 32;
        const auto serversBusy = [&] {
            for (const ConnectionPtr& c : {hq, store})
                if (pg_conn* pg = c->pgHandle(); pg && PQconsumeInput(pg) == 1 && PQisBusy(pg))
                    return true;
            return false;
        };
        // Where the lines stand, as readAll() takes them: 0 a section line or a value line comes,
        // 1 a column line, 2 a value line whatever it holds (the one after the column line).
        int expect = 0;
        try {
            for (int n = 0; n < kAheadLines && !aheadAtEnd; ++n) {
                if (n % kAskEvery == kAskEvery - 1 && !serversBusy())
                    return;
                AheadLine a;
                if (!reader.readLine(a.line)) {
                    aheadAtEnd = true;
                    return;
                }
                bool ends = false;
                if (expect == 1) {
                    ends = a.line.isEmpty(); // an empty column line ends the file
                    expect = 2;
                } else if (expect == 0 && a.line.left(8) == QLatin1String("TABLECSV")) {
                    expect = 1;
                } else {
                    expect = 0;
                    if (!a.line.isEmpty() && !a.line.contains(QChar::ReplacementCharacter)) {
                        a.value = true;
                        try {
                            a.values = splitDDValueLine(a.line, HashRule::FirstChar, lastSplit);
                        } catch (...) {
                            a.failure = std::current_exception();
                        }
                    }
                }
                ahead.push_back(std::move(a));
                if (ends)
                    return;
            }
        } catch (...) {
            aheadEnd = std::current_exception();
            aheadAtEnd = true;
        }
    }

    // Reads the whole file; false when an empty column line ended it early (no difference for
    // the result).
    // The next line of the file; a line that does not decode in the code page (bytes that are
    // no character of it) refuses the whole file.
    bool nextLine(AnsiLineReader& reader, QString& line)
    {
        given.reset();
        if (!ahead.empty()) {
            line = std::move(ahead.front().line);
            if (ahead.front().value)
                given = std::move(ahead.front());
            ahead.pop_front();
        } else if (aheadEnd) {
            std::rethrow_exception(std::exchange(aheadEnd, nullptr));
        } else if (aheadAtEnd || !reader.readLine(line)) {
            return false;
        }
        ++lineNo;
        if (line.contains(QChar::ReplacementCharacter))
            throw Error(QStringLiteral("Line %1 does not decode in the code page").arg(lineNo));
        return true;
    }

    // Reads the whole file (to its end, or to an empty column line that ends it).
    void readAll(AnsiLineReader& reader)
    {
        QString line;
        while (nextLine(reader, line)) {
            if (lineNo % kYieldLines == 0)
                sys().processEvents();
            if (line.left(8) == QLatin1String("TABLECSV")) {
                startSection(line);
                if (!nextLine(reader, line))
                    pastEndOfFile();
                if (line.isEmpty())
                    return; // an empty column line ends the file
                setColumns(line);
                if (!nextLine(reader, line))
                    pastEndOfFile();
                firstValueLine = lineNo;
                valueStarts.append(firstValueLine);
            }
            if (!table.isEmpty())
                valueLine(line);
        }
    }
};

namespace {

// A file that begins with a byte-order mark (UTF-8, UTF-16 or UTF-32) is no text of the code page.
bool startsWithByteOrderMark(const QString& path)
{
    QFile f(resolvePath(path));
    if (!f.open(QIODevice::ReadOnly))
        return false; // the reader reports it
    const QByteArray head = f.read(3);
    return head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
}

} // namespace

bool fmLoadDDFile::LoadStoreDDfile(const QString& pvFileName, const QString& pvStoreID,
                                   const QString& pvTxnDate, const std::function<void()>& whileOpen,
                                   const std::function<void()>& whileStoreCloses)
{
    QString claimed;
    if (!ReNameFile(pvFileName, claimed))
        return false;
    const bool result = loadStoreDayFile(claimed, pvFileName, pvStoreID, pvTxnDate,
                                         DBDateDisp(QDateTime::currentDateTime()), whileOpen, OnError::Log,
                                         whileStoreCloses);
    if (result && CustType == QLatin1String("VOLM"))
        ExportToVOLM(pvStoreID, toDateValue(pvTxnDate).toString(QStringLiteral("yyyy/MM/dd")));
    MoveFileToLogDir(pvStoreID, claimed, result);
    return result;
}

bool fmLoadDDFile::LoadStoreDDfileInPlace(const QString& path, const QString& storeID, const QString& txnDate,
                                          const std::function<void()>& whileOpen,
                                          const std::function<void()>& whileStoreCloses)
{
    return loadStoreDayFile(path, path, storeID, txnDate, txnDate, whileOpen, OnError::Report, whileStoreCloses);
}

bool fmLoadDDFile::loadStoreDayFile(const QString& claimed, const QString& pvFileName, const QString& pvStoreID,
                                    const QString& pvTxnDate, const QString& opDate,
                                    const std::function<void()>& whileOpen, OnError onError,
                                    const std::function<void()>& whileStoreCloses)
{
    bool result = false;
    AnsiLineReader reader;
    StoreDayLoad load(*this, pvFileName, pvStoreID, pvTxnDate, GetFileNameNoExt(claimed));
    const bool oneDb = load.hq == load.store;
    m_tkMarks.clear();
    // The store's closing, when it goes out ahead of the headquarters' last work: sent and not yet
    // taken, or the refusal of the store's last batch, kept (with its statement) for where it
    // would be found otherwise.
    bool closingSent = false;
    // The closing done ahead of the headquarters' last work, and the store's reads sent then
    // (whileStoreCloses), which the store connection carries until they are taken or dropped.
    bool closed = false, storeReadsSent = false;
    std::exception_ptr storeRefusal;
    QString refusalSql;
    try {
        Connection& hq = live(load.hq);
        Connection& store = live(load.store);
        if (startsWithByteOrderMark(claimed)) {
            load.lineNo = 1;
            throw Error(QStringLiteral("The file begins with a byte-order mark: no text of the code page"));
        }
        reader.open(claimed);
        catalogues(load.hq, load.store, load.hqCatalogue, load.storeCatalogue);
        // The store-day is cleared and loaded as one unit in each database.
        if (oneDb)
            store.BeginTrans();
        else
            Connection::BeginTransBoth(store, hq);
        if (isDateText(pvTxnDate))
            clearStoreDay(pvStoreID, pvTxnDate, load.hqCatalogue.get(), load.storeCatalogue.get(),
                          [&] { load.readAhead(reader); });
        load.readAll(reader);
        if (!load.sawSection)
            throw Error(QStringLiteral("The file has no section line"));
        const QString closing = QStringLiteral("Update xxParam set ParamValue = ") + QuotVar(opDate).toString() +
                                QStringLiteral(" Where ParamID = 'OPDATE' ");
        // A file whose last section is the headquarters' alone (the tickets) has sent every row of
        // the store: the store settles its last batch and sets its operating date while the
        // headquarters finishes, instead of waiting for it. Everything else keeps its order; a
        // refusal of the store's batch is reported after the headquarters' work, where it is
        // found otherwise.
        if (!oneDb && !load.storeBatch && store.pgHandle()) {
            const QString before = gSQL;
            // What is gathered for the headquarters goes out first, so that it runs while the
            // store takes its last rows instead of after them (a refusal there is the
            // headquarters' own, found where it is found otherwise).
            load.sendHqGathered();
            // Without work of its own to follow (the aggregation's reads), the store waits for
            // the tickets before it may commit: they merge now, while it still takes its last
            // rows. A refusal of those rows still counts before a failure found here.
            if (!whileStoreCloses)
                load.endSection();
            try {
                // Its last COPY and what is gathered for it (sent when the tickets began).
                load.settleStore();
            } catch (...) {
                storeRefusal = std::current_exception();
                refusalSql = gSQL;
            }
            gSQL = before;
            if (!storeRefusal && whileStoreCloses) {
                // The closing now, and what follows the load on the store sent for it to work on
                // while the headquarters finishes (a failed closing is reported where it is
                // found otherwise, after the headquarters' work).
                try {
                    gSQL = closing;
                    store.Execute(closing);
                    closed = true;
                } catch (...) {
                    storeRefusal = std::current_exception();
                    refusalSql = closing;
                }
                gSQL = before;
                if (closed) {
                    storeReadsSent = true;
                    whileStoreCloses();
                }
            } else if (!storeRefusal) {
                closingSent = runStep(OnError::Ignore, QString(), [&] { store.sendScript(closing); });
            }
        }
        load.endSection();
        load.settleHq();
        if (storeRefusal) {
            gSQL = refusalSql;
            std::rethrow_exception(std::exchange(storeRefusal, nullptr));
        }
        load.settleAll();
        gSQL = closing;
        if (closingSent) {
            closingSent = false;
            store.takeScriptRows();
        } else if (!closed) {
            store.Execute(gSQL);
        }
        // What the caller books with the load (the audit rows, the aggregation) is committed
        // with it or not at all.
        if (whileOpen)
            whileOpen();
        if (storeReadsSent) {
            storeReadsSent = false;
            DropCalcSalesReads();
        }
        // The store first: when the headquarters commit fails, the file comes back and its next
        // load clears the store's day again.
        store.CommitTrans();
        failPoint("committed");
        if (!oneDb) {
            hq.CommitTrans();
            failPoint("committed");
        }
        result = true;
    } catch (...) {
        // Reads sent to the store ahead go first: the store connection is free again.
        if (storeReadsSent)
            DropCalcSalesReads();
        // A batch still on its way may have been refused before the failure found here: that
        // refusal is the one reported. A row refused by a batch names its own line.
        std::exception_ptr earlier;
        // A refusal of the store's rows found while the headquarters merged the tickets: the
        // store's rows come first in the file.
        if (load.storeDeferred) {
            gSQL = load.storeDeferredSql;
            earlier = std::exchange(load.storeDeferred, nullptr);
        }
        const std::array<TableTextBatch*, 4> batches = {load.hqSent.batch.get(), load.storeSent.batch.get(),
                                                          load.hqBatch.get(), load.storeBatch.get()};
        for (std::size_t i = 0; i < batches.size(); ++i) {
            TableTextBatch* batch = batches[i];
            try {
                if (storeRefusal && i == 1) {
                    // The store's last batch was refused already, ahead of what failed here.
                    gSQL = refusalSql;
                    std::rethrow_exception(std::exchange(storeRefusal, nullptr));
                }
                if (batch)
                    batch->finish();
                // The store's sections that waited their turn go as they would have gone before
                // the failure (while the store's transaction still stands), so that a row
                // refused there, ahead of what failed, is the one reported.
                if (i == 1 && !earlier && !load.storeQueue.empty()) {
                    const QString failedSql = gSQL;
                    if (load.storeGather)
                        load.storeGather->finish();
                    if (load.transactionStands(*load.store)) {
                        load.drainStore();
                        load.settle(load.storeSent);
                    }
                    gSQL = failedSql;
                }
            } catch (...) {
                if (!earlier)
                    earlier = std::current_exception();
            }
        }
        load.storeQueue.clear();
        // The store's closing still on its way is taken before the store rolls back.
        if (closingSent)
            runStep(OnError::Ignore, QString(), [&] { load.store->takeScriptRows(); });
        load.finishGathers(earlier);
        load.failedRow(load.lineNo, load.recNo);
        rollbackQuietly(load.store);
        rollbackQuietly(load.hq);
        // What failed may have been a table that is no longer as the catalogue showed it.
        forgetCatalogue(load.hq.get());
        forgetCatalogue(load.store.get());
        WriteLog(gSQL);
        const QString where = QStringLiteral("LoadDDfile_") + pvFileName + QStringLiteral("_ERR> Line: ") +
                              QString::number(load.lineNo) + QStringLiteral(", Rec: ") +
                              QString::number(load.recNo);
        const auto tell = [&] {
            if (onError == OnError::Report)
                ErrorReport(where);
            else
                ErrorLog(where);
        };
        if (earlier) {
            try {
                std::rethrow_exception(earlier);
            } catch (...) {
                tell();
            }
        } else {
            tell();
        }
    }
    load.hqBatch.reset();
    load.storeBatch.reset();
    load.hqSent.batch.reset();
    load.storeSent.batch.reset();
    try {
        reader.close();
    } catch (...) {
    }
    return result;
}

// ---- customer files ------------------------------------------------------------------------

bool fmLoadDDFile::LoadCust(const QString& pvStoreID, const QString& pvFileName,
                            const QString& pvDeleteOldData, const ConnectionPtr& pCnt, long& pvRecCount)
{
    QString claimed;
    if (!ReNameFile(pvFileName, claimed))
        return false;
    bool result = false;
    AnsiLineReader reader;
    // One transaction for the file's statements; what ran before a failure is committed all
    // the same, as when every statement takes effect on its own.
    bool ownTrans = false;
    QVector<CustReplacement> replacements;
    QString columnList;
    CustColumns cols;
    try {
        Connection& cnn = live(pCnt);
        reader.open(claimed);
        if (cnn.transactionDepth() == 0) {
            cnn.BeginTrans();
            ownTrans = true;
        }
        // Two workstations replacing the same customer: the second waits here until the first
        // has committed, and then replaces the first's row instead of adding a second.
        if (pvDeleteOldData == QLatin1String("Y") && cnn.kind() == DbKind::PostgreSQL &&
            cnn.transactionDepth() > 0) {
            gSQL = QStringLiteral("LOCK TABLE CUST IN SHARE ROW EXCLUSIVE MODE");
            cnn.Execute(gSQL);
        }
        QString line;
        if (!reader.readLine(line))
            pastEndOfFile();
        const QStringList columns = splitDDColumnLine(line, true);
        const std::shared_ptr<DDCatalogue> catalogue = catalogueOf(pCnt);
        checkDDColumns(columns, catalogue->columns(QStringLiteral("CUST")), QStringLiteral("CUST"));
        int posNo = -1, posName = -1;
        for (int i = 0; i < columns.size(); ++i) {
            const QString u = columns[i].toUpper();
            if (u == QLatin1String("CUSTNO"))
                posNo = i;
            else if (u == QLatin1String("CUSTNAME"))
                posName = i;
        }
        if (posNo < 0)
            throw Error(QStringLiteral("The customer file has no CustNo column"));
        columnList = columns.join(QLatin1Char(','));
        cols.list = columnList;
        if (cnn.pgHandle()) {
            cols.types = catalogue->columnTypes(QStringLiteral("CUST"), columns);
            cols.pgTypes = catalogue->pgTypeNames(QStringLiteral("CUST"), columns);
        }
        long count = 0;
        int lineNo = 1;
        while (reader.readLine(line)) {
            ++lineNo;
            if (lineNo % kYieldLines == 0)
                sys().processEvents();
            if (line.isEmpty()) {
                replaceCustomers(cnn, cols, replacements);
                throw Error(QStringLiteral("Empty line %1").arg(lineNo));
            }
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() <= posNo || fields.size() <= posName) {
                replaceCustomers(cnn, cols, replacements);
                throw Error(QStringLiteral("Subscript out of range"), 9);
            }
            SqlValueList values;
            try {
                values = splitDDValueLine(line, HashRule::BothEnds);
            } catch (...) {
                replaceCustomers(cnn, cols, replacements); // the log keeps the order of the lines
                // A line that holds no literal where a value belongs is refused like a failed insert.
                WriteLog(QStringLiteral("無法新增客戶: ") + fields.at(posNo) + kCrLf +
                         QStringLiteral("原因: ") + kCrLf + QStringLiteral("     ") +
                         currentError().description + kCrLf + kCrLf);
                ++count;
                continue;
            }
            const QString custNo = values.at(posNo).text;
            const QString custName = posName >= 0 ? values.at(posName).text : QString();
            const bool removed = TrimQuote(custName).toUpper() == QLatin1String("X");
            if (pvDeleteOldData == QLatin1String("Y") && cnn.kind() == DbKind::PostgreSQL &&
                cnn.transactionDepth() > 0) {
                // Replacing: the stored customer's delete (a delete of nothing when there is none)
                // and the insert, each under its own savepoint.
                CustReplacement r{QString(), custNo, removed, QString(), QString(), QString(), {}};
                if (!custNo.trimmed().isEmpty()) {
                    gSQL = QStringLiteral("Delete from Cust where Custno = ") + custNo;
                    r.script = QStringLiteral("SAVEPOINT ") + kDeleteSavepoint + QStringLiteral("; ") + gSQL +
                               QStringLiteral("; RELEASE SAVEPOINT ") + kDeleteSavepoint;
                    r.deleted = custNo;
                    r.key = custKey(values.at(posNo));
                }
                if (!removed) {
                    r.inserted = joinSqlValues(values);
                    r.row = values;
                    gSQL = QStringLiteral("INSERT INTO ") + QStringLiteral("CUST") + QStringLiteral(" ( ") +
                           columnList + QStringLiteral(" ) ") + QStringLiteral(" Values ( ") + r.inserted +
                           QStringLiteral(" ) ");
                    if (!r.script.isEmpty())
                        r.script += QStringLiteral("; ");
                    r.script += QStringLiteral("SAVEPOINT ") + kStepSavepoint + QStringLiteral("; ") + gSQL +
                                QStringLiteral("; RELEASE SAVEPOINT ") + kStepSavepoint;
                    ++count;
                }
                if (!r.script.isEmpty())
                    replacements.append(std::move(r));
                if (replacements.size() >= kCustBatch)
                    replaceCustomers(cnn, cols, replacements);
                continue;
            }
            if (!custNo.trimmed().isEmpty()) {
                bool skip = false;
                guarded(cnn, [&] {
                    gSQL = QStringLiteral("Select RNo from Cust where Custno = ") + custNo;
                    if (!cnn.OpenRecordset(gSQL)->EOF_()) {
                        if (pvDeleteOldData != QLatin1String("Y")) {
                            skip = true;
                            return;
                        }
                        gSQL = QStringLiteral("Delete from Cust where Custno = ") + custNo;
                        cnn.Execute(gSQL);
                    }
                });
                if (skip)
                    continue;
            }
            if (removed)
                continue;
            gSQL = QStringLiteral("INSERT INTO ") + QStringLiteral("CUST") + QStringLiteral(" ( ") +
                   columnList + QStringLiteral(" ) ") + QStringLiteral(" Values ( ") + joinSqlValues(values) +
                   QStringLiteral(" ) ");
            try {
                guardedStatement(cnn, gSQL);
            } catch (...) {
                WriteLog(QStringLiteral("無法新增客戶: ") + custNo + kCrLf + QStringLiteral("原因: ") +
                         kCrLf + QStringLiteral("     ") + currentError().description + kCrLf + kCrLf);
            }
            ++count;
        }
        replaceCustomers(cnn, cols, replacements);
        if (ownTrans) {
            ownTrans = false;
            cnn.CommitTrans();
            failPoint("committed");
        }
        pvRecCount = count;
        result = true;
    } catch (...) {
        // The lines read before the failure take effect, as when each ran on its own.
        try {
            if (pCnt)
                replaceCustomers(*pCnt, cols, replacements);
        } catch (...) {
        }
        ErrorLog(QStringLiteral("LoadCust"));
        if (ownTrans) {
            try {
                pCnt->CommitTrans();
            } catch (...) {
                rollbackQuietly(pCnt);
            }
        }
    }
    try {
        reader.close();
    } catch (...) {
    }
    MoveFileToLogDir(pvStoreID, claimed, result);
    return result;
}

void fmLoadDDFile::Upd_ZEL_DB()
{
    for (const QString& sql : {QStringLiteral("ALTER TABLE MATIO ADD mattype Varchar(8) NULL "),
                               QStringLiteral("ALTER TABLE MATIO ADD matunit Varchar(8) NULL "),
                               QStringLiteral("ALTER TABLE MATIO ADD matprice Decimal(9,2) NULL ")})
        runStep(OnError::Ignore, QString(), [&] { live(gStoreCnn).Execute(sql); });
}

void fmLoadDDFile::Upd_VK35_DB()
{
    Upd_ZEL_DB();
    runStep(OnError::Ignore, QString(), [] {
        live(gCnn).Execute(QStringLiteral("Alter Table MATIO Alter Column MatNo Varchar(24) NULL "));
    });
    for (const QString& sql : {QStringLiteral("ALTER TABLE MatRpt ADD [Price] Money NULL "),
                               QStringLiteral("ALTER TABLE MatRpt ADD [SCTime] Varchar(5) NULL "),
                               QStringLiteral("Alter Table MATLIST Alter Column MatNo Varchar(24) NULL "),
                               QStringLiteral("Alter Table Cust Alter Column idno Varchar(20) NULL ")})
        runStep(OnError::Ignore, QString(), [&] { live(gStoreCnn).Execute(sql); });
}

// ---- menu files ----------------------------------------------------------------------------

bool fmLoadDDFile::LoadMenu(const QString& FilePath, const QString& StoreID, const ConnectionPtr& Conn)
{
    QString claimed;
    if (!ReNameFile(FilePath, claimed))
        return false;
    bool result = false;
    try {
        // The whole file is one unit: a failure leaves the store's menu as it was.
        Connection& cnn = live(Conn);
        const bool ownTrans = cnn.transactionDepth() == 0;
        loadMenuSections(cnn, claimed, FilePath);
        if (ownTrans)
            failPoint("committed");
        result = true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_LoadMenu"));
    }
    MoveFileToLogDir(StoreID, claimed, result);
    return result;
}

// ---- order files and delivery generation ---------------------------------------------------

bool fmLoadDDFile::LoadMatOrder(const QString& StoreID, const QString& OrderDate, const QString& FilePath,
                                const ConnectionPtr& Connection, long& RecCount)
{
    try {
        if (requireDate(OrderDate).date() < QDate::currentDate()) {
            gMsg = QStringLiteral("轉入前日的訂貨檔:") + OrderDate;
            WriteAPLog(QStringLiteral("訂貨檔轉入"), StoreID, gMsg);
            return true;
        }
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_LoadMatOrder"));
        return false;
    }
    QString claimed;
    if (!ReNameFile(FilePath, claimed))
        return false;
    bool result = false;
    AnsiLineReader reader;
    try {
        zel::Connection& cnn = live(Connection);
        reader.open(claimed);
        gSQL = QStringLiteral("Delete from MatOrder ") + QStringLiteral(" Where StoreID = ") +
               QuotStr(StoreID) + QStringLiteral(" And OrderDate = ") + QuotDate(OrderDate) +
               QStringLiteral(" And left(OrderNo,3) <> 'ZEL' ");
        cnn.Execute(gSQL);
        long count = 0;
        QString line;
        if (!reader.readLine(line))
            pastEndOfFile();
        const QStringList columns = splitDDColumnLine(line, true);
        int posOrderNo = 0;
        for (int i = 0; i < columns.size(); ++i) {
            if (!isPlainSqlName(columns[i]))
                throw Error(QStringLiteral("Column name is no plain name: %1").arg(columns[i].left(60)));
            if (columns[i].toUpper() == QLatin1String("ORDERNO"))
                posOrderNo = i;
        }
        const QString columnList = columns.join(QLatin1Char(','));
        sys().processEvents();
        while (reader.readLine(line)) {
            if (line.isEmpty())
                throw Error(QStringLiteral("Empty line in the order file"));
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() <= posOrderNo)
                throw Error(QStringLiteral("Subscript out of range"), 9);
            QString orderNo = fields.at(posOrderNo);
            if (orderNo.size() > 1 && orderNo.startsWith(QLatin1Char('#')) &&
                orderNo.endsWith(QLatin1Char('#')))
                orderNo.replace(QLatin1Char('#'), QLatin1Char('\''));
            gSQL = QStringLiteral("INSERT INTO ") + QStringLiteral("MatOrder") + QStringLiteral(" ( ") +
                   columnList + QStringLiteral(" ) ") + QStringLiteral(" Values ( ") + line +
                   QStringLiteral(" ) ");
            try {
                const SqlValueList values = splitDDValueLine(line, HashRule::BothEnds);
                gSQL = QStringLiteral("INSERT INTO ") + QStringLiteral("MatOrder") + QStringLiteral(" ( ") +
                       columnList + QStringLiteral(" ) ") + QStringLiteral(" Values ( ") +
                       joinSqlValues(values) + QStringLiteral(" ) ");
                cnn.Execute(gSQL);
            } catch (...) {
                gMsg = QStringLiteral("無法新增訂貨檔: ") + orderNo + kCrLf + QStringLiteral("原因: ") +
                       kCrLf + QStringLiteral("     ") + currentError().description + kCrLf + kCrLf;
                sys().messageBox(gMsg, vbOKOnly, MsgIcon::Exclamation, gAppTitle);
                WriteLog(gSQL);
            }
            ++count;
        }
        RecCount = count;
        result = true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_LoadMatOrder"));
    }
    try {
        reader.close();
    } catch (...) {
    }
    MoveFileToLogDir(StoreID, claimed, result);
    return result;
}

bool fmLoadDDFile::AutoGenSendOrder(const QString& StoreID, const QString& OrderDate,
                                    const ConnectionPtr& Connection)
{
    try {
        QString shift;
        if (!getParamValue(QStringLiteral("ShiftMatRpt"), shift) || shift.trimmed().isEmpty())
            shift = QStringLiteral("N");
        if (requireDate(OrderDate).date() < QDate::currentDate())
            return true;
        ConnectionPtr target = Connection;
        zel::Connection& cnn = live(target);
        zel::Connection& main = live(gCnn);
        const QString storeDay = QStringLiteral(" Where StoreID = ") + QuotStr(StoreID) +
                                 QStringLiteral(" And OrderDate = ") + QuotDate(OrderDate);
        gSQL = QStringLiteral("Delete from MatOrder ") + storeDay +
               QStringLiteral(" And left(OrderNo,3) = 'ZEL' ") + QStringLiteral(" And UpdDate is NULL ");
        cnn.Execute(gSQL);
        fgMatOrder->setFixedRows(0);
        fgMatOrder->setRows(0);
        LoadFG(fgMatOrder, QStringLiteral("Select  orderno, matname, qty, remark from matorder ") + storeDay +
                               QStringLiteral(" And left(OrderNo,3) <> 'ZEL' "));
        if (fgMatOrder->Rows() == 0) {
            gMsg = QStringLiteral("沒有訂貨資料-") + StoreID + QLatin1Char('-') + OrderDate;
            WriteAPLog(QStringLiteral("ZEL"), QStringLiteral("AutoDDMO"), gMsg);
            return true;
        }
        Record rec = newMATORDER();
        rec.set(QStringLiteral("StoreID"), StoreID);
        rec.set(QStringLiteral("OrderDate"), OrderDate);
        for (int r = 0; r < fgMatOrder->Rows(); ++r) {
            const QString orderNo = fgMatOrder->TextMatrix(r, 0);
            const QString matName = fgMatOrder->TextMatrix(r, 1);
            const double qty = fgMatOrder->TextMatrix(r, 2).trimmed().toDouble();
            const QString remark = fgMatOrder->TextMatrix(r, 3);
            const QString no = shift.toUpper() == QLatin1String("N") ? QStringLiteral("ZEL")
                                                                     : QStringLiteral("ZEL") + orderNo;
            rec.set(QStringLiteral("OrderNo"), no);
            gSQL = QStringLiteral("Select matprice , matNo from matlist ") +
                   QStringLiteral(" Where matname = ") + QuotStr(matName);
            RecordsetPtr rs = main.OpenRecordset(gSQL);
            if (!rs->EOF_()) {
                rec.set(QStringLiteral("MatPrice"), rs->value(QStringLiteral("MatPrice")).toDouble());
                rec.set(QStringLiteral("MatNo"), valueText(rs->value(QStringLiteral("MatNo"))));
            } else {
                rec.set(QStringLiteral("MatPrice"), 0.0);
                rec.set(QStringLiteral("MatNo"), QString());
            }
            rec.set(QStringLiteral("MatName"), matName);
            rec.set(QStringLiteral("Qty"), qty);
            rec.set(QStringLiteral("Remark"), remark);
            gSQL = QStringLiteral("Select * from MatOrder") + QStringLiteral(" Where StoreID = ") +
                   QuotStr(StoreID) + QStringLiteral("   And OrderDAte = ") + QuotDate(OrderDate) +
                   QStringLiteral("   And OrderNo = ") + QuotStr(no) + QStringLiteral("   And MatName = ") +
                   QuotStr(matName);
            if (main.OpenRecordset(gSQL)->EOF_())
                ADD_MATORDER(rec, target);
            sys().processEvents();
        }
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("fmLoadDDFile_AutoGenSendOrder"));
        return false;
    }
}

} // namespace zel
