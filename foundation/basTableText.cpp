#include "foundation/basTableText.h"

#include "foundation/SqlLiteral.h"
#include "foundation/basADODB.h"
#include "foundation/basBase.h"
#include "platform/AnsiCodec.h"
#include "platform/FlexGrid.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

namespace zel {

// ---- writer --------------------------------------------------------------------------------

namespace {

bool isTextType(int t)
{
    switch (t) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        return true;
    default:
        return false;
    }
}

bool isDateType(int t)
{
    return t == adDate || t == adDBDate || t == adDBTime || t == adDBTimeStamp;
}

bool isIntegerType(int t)
{
    switch (t) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
        return true;
    default:
        return false;
    }
}

bool isExactType(int t)
{
    return t == adCurrency || t == adDecimal || t == adNumeric;
}

bool isNumberType(int t)
{
    return isIntegerType(t) || isExactType(t) || t == adSingle || t == adDouble;
}

// A decimal text without trailing zeros after its point, and without a trailing point.
QString trimDecimal(QString s)
{
    if (s.contains(QLatin1Char('.'))) {
        qsizetype e = s.size();
        while (e > 0 && s[e - 1] == QLatin1Char('0'))
            --e;
        if (e > 0 && s[e - 1] == QLatin1Char('.'))
            --e;
        s.truncate(e);
        if (s.isEmpty() || s == QLatin1String("-"))
            s = QStringLiteral("0");
    }
    return s;
}

int significantDigits(const QString& s)
{
    int n = 0;
    bool leading = true;
    for (QChar c : s) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++n;
    }
    return n;
}

// "-0", "-0.0", "-0E5": a zero with a minus sign.
bool isNegativeZero(QStringView number)
{
    number = number.trimmed();
    if (!number.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : number) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

bool readsAsStatementValues(const SqlValueList& values, const QVector<int>& columnTypes)
{
    if (values.size() != columnTypes.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const SqlValue& v = values[i];
        if (v.kind == SqlLiteralKind::Number) {
            if (!isNumberType(columnTypes[i]))
                return false;
            // "-0" is 0 for the statement, -0 for a floating column read by COPY.
            if (isNegativeZero(v.text))
                return false;
        } else if (v.kind == SqlLiteralKind::Boolean && columnTypes[i] != adBoolean) {
            return false;
        }
    }
    return true;
}

namespace {

bool isPlainDecimal(const QString& s)
{
    return sqlLiteralKind(s) == SqlLiteralKind::Number && !s.contains(QLatin1Char('e')) &&
           !s.contains(QLatin1Char('E'));
}

// A number as the file writes it, from its exact text as the database gives it and its value
// (asked for only where the text does not settle it).
template <typename Value> QString numberLiteral(const QString& exactText, const Value& value, int type)
{
    if (type == adSingle)
        return vbNumberText(double(float(value())), 7);
    if (type == adDouble)
        return vbNumberText(value(), 15);
    const QString exact = exactText.trimmed();
    if (isPlainDecimal(exact)) {
        const QString t = trimDecimal(exact);
        // A value held as a floating number (SQLite) keeps the 15 digits a double shows.
        if (significantDigits(t) > 15 && !isIntegerType(type) &&
            t == trimDecimal(QString::number(value(), 'f', QLocale::FloatingPointShortest)))
            return vbNumberText(value(), 15);
        return t;
    }
    bool ok = false;
    const double d = exact.toDouble(&ok);
    return vbNumberText(ok ? d : value(), 15);
}

QString numberField(const Recordset& rs, int index, int type)
{
    const QVariant v = rs.value(index);
    if (!v.isValid() || v.isNull())
        return QStringLiteral("0");
    const auto value = [&v] { return v.toDouble(); };
    if (type == adSingle || type == adDouble)
        return numberLiteral(QString(), value, type);
    return numberLiteral(rs.exactText(index), value, type);
}

// QuotStr of a text, appended: outer spaces removed, apostrophes doubled, between apostrophes.
void appendTextLiteral(QString& out, QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    const QStringView text = s.mid(b, e - b);
    out += QLatin1Char('\'');
    if (!text.contains(QLatin1Char('\''))) {
        out += text;
    } else {
        for (QChar c : text) {
            out += c;
            if (c == QLatin1Char('\''))
                out += c;
        }
    }
    out += QLatin1Char('\'');
}

// A text as it is stored, appended as a literal: nothing trimmed, apostrophes doubled, line
// breaks as they stand. A character that the code page cannot hold would come back as another
// one, so it fails the file instead.
void appendExactTextLiteral(QString& out, QStringView s)
{
    bool ok = true;
    ansi::encode(s.toString(), &ok);
    if (!ok)
        throw Error(QStringLiteral("The text %1 holds a character that the ANSI code page cannot hold")
                        .arg(s.left(40).toString()));
    out += QLatin1Char('\'');
    for (QChar c : s) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
}

QString dateField(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    case QMetaType::QDate:
        dt = QDateTime(v.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        dt = QDateTime(QDate(1899, 12, 30), v.toTime()); // a time alone is a time of day 0
        break;
    default:
        dt = toDateValue(v);
        break;
    }
    if (!dt.isValid())
        return QuotStr(v);
    return QuotStr(dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

QString fieldLiteral(const Recordset& rs, int index, bool exact)
{
    const int type = rs.fieldInfo(index).type;
    if (exact) {
        const QVariant v = rs.value(index);
        if (!v.isValid() || v.isNull())
            return QStringLiteral("NULL");
        if (isTextType(type)) {
            QString out;
            appendExactTextLiteral(out, v.toString());
            return out;
        }
    }
    if (isTextType(type))
        return QuotVar(rs.value(index)).toString();
    if (isDateType(type))
        return dateField(rs.value(index));
    if (isNumberType(type))
        return numberField(rs, index, type);
    return valueText(rs.value(index));
}

} // namespace

namespace {

// Leaves out a first column RNo.
int firstWrittenField(const Recordset& rs)
{
    return (rs.FieldCount() > 0 && rs.fieldInfo(0).name.toUpper() == QLatin1String("RNO")) ? 1 : 0;
}

QString headerLine(const Recordset& rs, int first)
{
    QStringList parts;
    for (int i = first; i < rs.FieldCount(); ++i)
        parts.append(rs.fieldInfo(i).name);
    return parts.join(QLatin1Char(','));
}

// The rows from the current record to the end; exact: every value as stored (see
// TableTextFileOptions::exactValues).
void writeRows(AnsiLineWriter& out, Recordset& rs, int first, bool exact = false)
{
    QStringList parts;
    for (; !rs.EOF_(); rs.MoveNext()) {
        parts.clear();
        for (int i = first; i < rs.FieldCount(); ++i)
            parts.append(fieldLiteral(rs, i, exact));
        out.writeLine(parts.join(QLatin1Char(',')));
    }
}

void closeQuietly(AnsiLineWriter& out)
{
    try {
        out.close();
    } catch (...) {
    }
}

// A name beside the target that no other writer uses at the same time.
QString temporaryBeside(const QString& target)
{
    return target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

bool SaveRST2CSV(Recordset& rs, const QString& filePath, bool append)
{
    if (rs.EOF_())
        return false;
    AnsiLineWriter out;
    try {
        out.open(filePath, append);
        const int first = firstWrittenField(rs);
        out.writeLine(headerLine(rs, first));
        writeRows(out, rs, first);
        out.close();
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("SaveRST2CSV"));
        closeQuietly(out);
        return false;
    }
}

namespace {

// A file written under a temporary name beside its target (`<target>.<8 hex>.tmp`, made
// exclusively, so two writers never share one) and renamed over the target once complete: a
// reader never sees half a file, and a file given up leaves the target as it was.
class ReplacingFile
{
public:
    ReplacingFile(const QString& targetPath, bool ownerOnly)
        : m_target(resolvePath(targetPath)), m_temp(temporaryBeside(m_target))
    {
        const QFileDevice::Permissions permissions =
            ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        m_out.create(m_temp, permissions);
        m_open = true;
    }
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    AnsiLineWriter& out() { return m_out; }
    // Every line on disk; throws zel::Error.
    void close()
    {
        m_out.close();
        m_open = false;
    }
    // Renames the closed file over the target; throws zel::Error, the temporary file removed.
    void rename()
    {
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_temp).toStdString()),
                                std::filesystem::path(QFile::encodeName(m_target).toStdString()), ec);
        if (ec) {
            const QString message = QStringLiteral("Cannot rename %1 to %2: %3")
                                        .arg(m_temp, m_target, QString::fromStdString(ec.message()));
            QFile::remove(m_temp);
            m_temp.clear();
            throw Error(message);
        }
        m_temp.clear();
    }
    // Removes the temporary file (nothing once renamed).
    void discard()
    {
        if (m_open) {
            closeQuietly(m_out);
            m_open = false;
        }
        if (!m_temp.isEmpty()) {
            QFile::remove(m_temp);
            m_temp.clear();
        }
    }

private:
    QString m_target;
    QString m_temp;
    AnsiLineWriter m_out;
    bool m_open = false;
};

// Batches of rows for the in-place writer.
class RowBatches
{
public:
    virtual ~RowBatches() = default;
    // Moves to the next batch (the first at the first call); false when there is none.
    virtual bool next() = 0;
    virtual bool hasRows() const = 0;
    virtual int fieldCount() const = 0;
    // The column line, without a first column RNo.
    virtual QString header() const = 0;
    // The batch's rows, as SaveRST2CSV writes them (exact: every value as stored).
    virtual void writeRows(AnsiLineWriter& out, bool exact) = 0;
};

// Result sets lent by `next`, each valid until the next call; null ends.
class RecordsetBatches : public RowBatches
{
public:
    explicit RecordsetBatches(const std::function<Recordset*()>& next) : m_next(next) {}
    bool next() override
    {
        m_rs = m_next();
        return m_rs != nullptr;
    }
    bool hasRows() const override { return m_rs && !m_rs->EOF_(); }
    int fieldCount() const override { return m_rs->FieldCount(); }
    QString header() const override { return headerLine(*m_rs, firstWrittenField(*m_rs)); }
    void writeRows(AnsiLineWriter& out, bool exact) override
    {
        zel::writeRows(out, *m_rs, firstWrittenField(*m_rs), exact);
    }

private:
    std::function<Recordset*()> m_next;
    Recordset* m_rs = nullptr;
};

// saveTableTextInPlace over the batches.
bool writeInPlace(RowBatches& batches, const QString& targetPath, const TableTextFileOptions& options)
{
    std::unique_ptr<ReplacingFile> file;
    try {
        if (!batches.next() || !batches.hasRows())
            return false;
        file = std::make_unique<ReplacingFile>(targetPath, options.ownerOnly);
        const int fields = batches.fieldCount();
        file->out().writeLine(batches.header());
        do {
            if (batches.fieldCount() != fields)
                throw Error(QStringLiteral("A batch of %1 columns after one of %2: %3")
                                .arg(batches.fieldCount())
                                .arg(fields)
                                .arg(targetPath));
            batches.writeRows(file->out(), options.exactValues);
        } while (batches.next());
        file->close();
    } catch (...) {
        ErrorReport(QStringLiteral("SaveRST2CSV"));
        return false;
    }
    try {
        file->rename();
    } catch (...) {
        ErrorLog(QStringLiteral("SaveRST2CSV"));
        return false;
    }
    return true;
}

} // namespace

bool saveTableTextInPlace(const std::function<RecordsetPtr()>& nextBatch, const QString& targetPath,
                          const TableTextFileOptions& options)
{
    RecordsetPtr current;
    RecordsetBatches batches([&]() -> Recordset* {
        current = nextBatch();
        return current.get();
    });
    return writeInPlace(batches, targetPath, options);
}

bool saveTableTextInPlace(Recordset& rs, const QString& targetPath, const TableTextFileOptions& options)
{
    bool lent = false;
    RecordsetBatches batches([&]() -> Recordset* {
        if (lent)
            return nullptr;
        lent = true;
        return &rs;
    });
    return writeInPlace(batches, targetPath, options);
}

// ---- a query written a batch at a time -----------------------------------------------------

namespace {

// The PostgreSQL types whose text the writer turns into literals itself, and the ADO type that
// decides the literal (as for a result set of the column).
int pgTextType(Oid oid)
{
    switch (oid) {
    case 18:   // "char"
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
    case 20:
    case 21:
    case 23:
    case 26:
    case 700:
    case 701:
    case 1700:
    case 1082: // date
    case 1114: // timestamp without time zone
        return pgAdoType(int(oid));
    default:
        return adEmpty;
    }
}

// Lines converted to the code page together, in blocks of about this many characters.
constexpr qsizetype kBlockChars = 1 << 16;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm:ss[.f...]" (PostgreSQL's ISO output) as the file's date
// literal, the fraction of a second dropped; false for any other text (a year after 9999, BC,
// infinity) and for a fraction from .999 on.
bool appendIsoDateLiteral(QString& out, const char* v, int len)
{
    static const char dateShape[] = "dddd-dd-dd";
    static const char timeShape[] = " dd:dd:dd";
    if (len < 10)
        return false;
    for (int i = 0; i < 10; ++i)
        if (dateShape[i] == 'd' ? !isDigit(v[i]) : v[i] != dateShape[i])
            return false;
    if (len > 10) {
        if (len < 19)
            return false;
        for (int i = 0; i < 9; ++i)
            if (timeShape[i] == 'd' ? !isDigit(v[10 + i]) : v[10 + i] != timeShape[i])
                return false;
        if (len > 19) {
            if (v[19] != '.' || len == 20)
                return false;
            for (int i = 20; i < len; ++i)
                if (!isDigit(v[i]))
                    return false;
            // A result set rounds the fraction to milliseconds, which can carry into the
            // second: such a value takes the result set's way.
            if (len >= 23 && v[20] == '9' && v[21] == '9' && v[22] == '9')
                return false;
        }
    }
    char text[21] = "'0000/00/00 00:00:00";
    std::memcpy(text + 1, v, 10);
    text[5] = '/';
    text[8] = '/';
    if (len > 10)
        std::memcpy(text + 12, v + 11, 8);
    out += QLatin1String(text, 20);
    out += QLatin1Char('\'');
    return true;
}

} // namespace

struct TableTextQuery::Impl : RowBatches
{
    explicit Impl(Connection& c) : cnn(c) {}
    ~Impl() override
    {
        if (res)
            PQclear(res);
        if (pending)
            PQclear(takeResult());
        try {
            if (!cursor.isEmpty() && cnn.isOpen() && cnn.transactionDepth() > 0 && !ownTransaction)
                cnn.Execute(QStringLiteral("CLOSE ") + cursor);
        } catch (...) {
        }
        stream.reset();
        try {
            if (ownTransaction && cnn.isOpen() && cnn.transactionDepth() > 0)
                cnn.RollbackTrans(); // nothing was written: a rollback also ends an aborted one
        } catch (...) {
        }
    }

    // PostgreSQL: the next rows of the cursor as the server's text. The request for the rows
    // after them goes out at once, so that the server reads them while these are written.
    void fetch()
    {
        if (res) {
            PQclear(res);
            res = nullptr;
        }
        if (!pending)
            sendFetch();
        pending = false;
        PGresult* r = takeResult();
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString message =
                QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
            if (r)
                PQclear(r);
            throw DbError(message.isEmpty() ? QStringLiteral("FETCH failed") : message);
        }
        res = r;
        if (PQntuples(res) == batchRows)
            sendFetch();
    }
    void sendFetch()
    {
        if (!PQsendQuery(pg, fetchSql.constData()))
            throw DbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());
        pending = true;
    }
    // The result of the request sent, every other result of it read and dropped.
    PGresult* takeResult()
    {
        PGresult* first = PQgetResult(pg);
        while (PGresult* more = PQgetResult(pg))
            PQclear(more);
        return first;
    }

    bool next() override
    {
        if (firstPending) {
            firstPending = false;
            return true;
        }
        if (pg) {
            fetch();
            return PQntuples(res) > 0;
        }
        batch = stream->next();
        return batch != nullptr;
    }
    bool hasRows() const override { return pg ? res && PQntuples(res) > 0 : batch && !batch->EOF_(); }
    int fieldCount() const override { return pg ? int(types.size()) : batch->FieldCount(); }
    QString header() const override
    {
        if (!pg)
            return headerLine(*batch, firstWrittenField(*batch));
        return names.mid(first).join(QLatin1Char(','));
    }
    void writeRows(AnsiLineWriter& out, bool exact) override
    {
        if (!pg) {
            zel::writeRows(out, *batch, firstWrittenField(*batch), exact);
            return;
        }
        const int rows = PQntuples(res);
        const int fields = int(types.size());
        QString lines;
        lines.reserve(kBlockChars + 4096);
        for (int r = 0; r < rows; ++r) {
            for (int f = first; f < fields; ++f) {
                if (f > first)
                    lines += QLatin1Char(',');
                appendPgLiteral(lines, r, f, exact);
            }
            lines += QLatin1String("\r\n");
            if (lines.size() >= kBlockChars) {
                out.writeLines(lines);
                lines.clear();
            }
        }
        if (!lines.isEmpty())
            out.writeLines(lines);
    }

    // The literal of one value as fieldLiteral writes it for the same value in a result set.
    void appendPgLiteral(QString& line, int r, int f, bool asStored) const
    {
        const int type = types[f];
        if (asStored && PQgetisnull(res, r, f)) {
            line += QStringLiteral("NULL");
            return;
        }
        if (asStored && isTextType(type)) {
            appendExactTextLiteral(line, QString::fromUtf8(PQgetvalue(res, r, f), PQgetlength(res, r, f)));
            return;
        }
        if (PQgetisnull(res, r, f)) {
            if (isTextType(type))
                line += QStringLiteral("''");
            else if (isDateType(type))
                line += QStringLiteral("NULL");
            else
                line += QLatin1Char('0');
            return;
        }
        const char* v = PQgetvalue(res, r, f);
        const int len = PQgetlength(res, r, f);
        if (isTextType(type)) {
            appendTextLiteral(line, QString::fromUtf8(v, len));
            return;
        }
        if (isDateType(type)) {
            if (appendIsoDateLiteral(line, v, len))
                return;
            const QString text = QString::fromLatin1(v, len);
            line += dateField(type == adDBDate ? QVariant(QDate::fromString(text, Qt::ISODate))
                                               : QVariant(QDateTime::fromString(text, Qt::ISODate)));
            return;
        }
        if (isIntegerType(type)) {
            line += QLatin1String(v, len);
            return;
        }
        const QString digits = QString::fromLatin1(v, len);
        line += numberLiteral(
            digits, [&digits] { return digits.toDouble(); }, type);
    }

    Connection& cnn;
    bool ownTransaction = false;
    bool firstPending = true;
    // PostgreSQL, read from the server's text.
    pg_conn* pg = nullptr;
    QString cursor;
    QByteArray fetchSql;
    int batchRows = 0;
    bool pending = false; // a FETCH on its way
    PGresult* res = nullptr;
    QVector<int> types;
    QStringList names;
    int first = 0;
    // Otherwise.
    std::unique_ptr<RecordsetStream> stream;
    RecordsetPtr batch;
};

TableTextQuery::TableTextQuery(Connection& cnn, const QString& sql, int batchRows)
    : d(std::make_unique<Impl>(cnn))
{
    batchRows = qMax(1, batchRows);
    if (cnn.kind() == DbKind::PostgreSQL) {
        static std::atomic<int> counter{0};
        if (cnn.transactionDepth() == 0) {
            cnn.BeginTrans();
            d->ownTransaction = true;
        }
        const QString cursor = QStringLiteral("zel_text_%1").arg(++counter);
        cnn.Execute(QStringLiteral("DECLARE ") + cursor + QStringLiteral(" NO SCROLL CURSOR FOR ") + sql);
        d->cursor = cursor;
        pg_conn* pg = cnn.pgHandle();
        PGresult* desc = pg ? PQdescribePortal(pg, cursor.toUtf8().constData()) : nullptr;
        bool direct = desc && PQresultStatus(desc) == PGRES_COMMAND_OK;
        if (direct) {
            for (int f = 0; f < PQnfields(desc); ++f) {
                const int type = pgTextType(PQftype(desc, f));
                direct = direct && type != adEmpty;
                d->types.append(type);
                d->names.append(QString::fromUtf8(PQfname(desc, f)));
            }
        }
        if (desc)
            PQclear(desc);
        if (direct) {
            d->pg = pg;
            d->first = (!d->names.isEmpty() && d->names[0].toUpper() == QLatin1String("RNO")) ? 1 : 0;
            d->fetchSql = (QStringLiteral("FETCH FORWARD %1 FROM ").arg(batchRows) + cursor).toUtf8();
            d->batchRows = batchRows;
            d->fetch();
            return;
        }
        // A column of another type: its value as a result set gives it.
        cnn.Execute(QStringLiteral("CLOSE ") + cursor);
        d->cursor.clear();
    }
    d->stream = cnn.OpenRecordsetStream(sql, batchRows);
    d->batch = d->stream->next();
}

TableTextQuery::~TableTextQuery() = default;

bool TableTextQuery::isEmpty() const
{
    return !d->hasRows();
}

bool saveTableTextInPlace(TableTextQuery& query, const QString& targetPath,
                          const TableTextFileOptions& options)
{
    return writeInPlace(*query.d, targetPath, options);
}

// ---- TABLECSV section files ------------------------------------------------------------------

namespace {

// A value as a reader would show it in a message: on one line.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

TableCsvValueError::TableCsvValueError(const QString& table, const QString& column, const QString& firstColumn,
                                       const QString& firstValue)
    : Error(QStringLiteral("資料含逗號或換行:") + table + QLatin1Char('.') + column + QLatin1Char('(') +
            firstColumn + QLatin1Char('=') + oneLine(firstValue) + QLatin1Char(')')),
      m_table(table), m_column(column), m_firstValue(firstValue)
{
}

struct TableCsvFile::Impl
{
    QString target;
    std::unique_ptr<ReplacingFile> file;
    bool sections = false;

    AnsiLineWriter& out()
    {
        if (!file)
            file = std::make_unique<ReplacingFile>(target, false);
        return file->out();
    }
};

TableCsvFile::TableCsvFile(const QString& targetPath) : d(std::make_unique<Impl>())
{
    d->target = targetPath;
}

TableCsvFile::~TableCsvFile() = default;

void TableCsvFile::writeLine(const QString& line)
{
    d->out().writeLine(line);
}

bool TableCsvFile::writeSection(const QString& table, const QStringList& columns, Recordset& rs)
{
    if (rs.EOF_())
        return false;
    if (columns.size() != rs.FieldCount())
        throw Error(QStringLiteral("The section %1 names %2 columns for %3 fields")
                        .arg(table)
                        .arg(columns.size())
                        .arg(rs.FieldCount()));
    AnsiLineWriter& out = d->out();
    out.writeLine(QStringLiteral("TABLECSV_") + table);
    out.writeLine(columns.join(QLatin1Char(',')));
    QStringList parts;
    for (; !rs.EOF_(); rs.MoveNext()) {
        parts.clear();
        for (int i = 0; i < rs.FieldCount(); ++i) {
            QString literal = fieldLiteral(rs, i, false);
            // The format has no quoting: a comma or a line break would split the row for every
            // reader of the file.
            if (literal.contains(QLatin1Char(',')) || literal.contains(QLatin1Char('\r')) ||
                literal.contains(QLatin1Char('\n')))
                throw TableCsvValueError(table, columns.at(i), columns.at(0),
                                         i == 0 ? literal : fieldLiteral(rs, 0, false));
            parts.append(std::move(literal));
        }
        out.writeLine(parts.join(QLatin1Char(',')));
    }
    d->sections = true;
    return true;
}

bool TableCsvFile::hasSections() const
{
    return d->sections;
}

bool TableCsvFile::commit()
{
    if (!d->file)
        return false;
    try {
        d->file->close();
        d->file->rename();
    } catch (...) {
        d->file.reset();
        throw;
    }
    d->file.reset();
    return true;
}

void TableCsvFile::discard()
{
    d->file.reset();
}

// ---- TrimQuote -----------------------------------------------------------------------------

QString TrimQuote(const QString& value)
{
    if (value.size() < 2)
        return value;
    if (value == QLatin1String("''"))
        return QString();
    auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    qsizetype b = 0;
    qsizetype e = value.size();
    if (isQuote(value[0]))
        ++b;
    if (isQuote(value[e - 1]))
        --e;
    if (e <= b)
        return value;
    return value.mid(b, e - b);
}

QVariant TrimQuote(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return value;
    const QString text = value.toString();
    const QString trimmed = TrimQuote(text);
    if (trimmed.size() == text.size())
        return value;
    return trimmed;
}

// ---- loader --------------------------------------------------------------------------------

namespace {

constexpr int kBatchLines = 5000;
// A COPY left on its way is taken by the server while the caller reads the next rows: smaller
// batches keep both sides busy (batches that share a connection, which cannot stream).
constexpr int kOnTheWayLines = 400;
// A streaming COPY ends after this many rows and the next one begins: the rows kept for telling a
// refused line, and those done again after a refusal, stay bounded.
constexpr int kCopyLines = 20000;
// COPY text handed to libpq at a time.
constexpr qsizetype kCopyChunk = 16384;
// A COPY's first pieces of text after its first rows: small and doubling up to kCopyChunk, so that
// the server, which has only the first rows, is not left waiting while the client reads a whole
// chunk's worth.
constexpr qsizetype kFirstCopyChunk = 1024;
// Rows that a batch with a gather holds before it opens a COPY: up to this many go into the
// gathered request as one INSERT.
constexpr int kGatherLines = 32;
// Rows held at most while the connection takes an earlier batch's COPY, and how often it is asked
// whether it still does.
constexpr qsizetype kHoldAhead = 4096;
constexpr qsizetype kBusyEvery = 16;
// SQLite rows per transaction (or savepoint) of a load.
constexpr int kSqliteLines = 50000;
const QString kBatchSavepoint = QStringLiteral("zel_loadtext");
const QString kRowSavepoint = QStringLiteral("zel_loadtext_row");
const QString kGatherSavepoint = QStringLiteral("zel_gather");

} // namespace

[[noreturn]] void rethrowForLine(int lineNo, const QString& filePath)
{
    const QString where = QStringLiteral("Line %1 of %2: ").arg(lineNo).arg(filePath);
    try {
        throw;
    } catch (const DbError& e) {
        throw DbError(where + e.description(), e.number());
    } catch (const Error& e) {
        throw Error(where + e.description(), e.number());
    } catch (const std::exception& e) {
        throw Error(where + QString::fromLocal8Bit(e.what()));
    }
}

namespace {

struct PendingRow
{
    int lineNo = 0;
    SqlValueList values;
};

// Rows that a COPY kept for telling a refused line, freed on a thread of their own once the COPY
// went in: a large section's rows take about a millisecond to free, time in which the server
// would wait for the connection's next statement.
class RowDisposal
{
public:
    static void dispose(QVector<PendingRow>&& rows)
    {
        if (rows.size() < kDisposeAside) {
            rows.clear();
            return;
        }
        static RowDisposal disposal;
        {
            const std::lock_guard<std::mutex> lock(disposal.m_mutex);
            disposal.m_queue.push_back(std::move(rows));
        }
        rows.clear();
        disposal.m_wake.notify_one();
    }

    ~RowDisposal()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    // Fewer rows are freed at once, where they are let go.
    static constexpr qsizetype kDisposeAside = 256;

    RowDisposal() : m_thread([this] { run(); }) {}

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            QVector<PendingRow> rows = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            rows.clear();
            rows.squeeze();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QVector<PendingRow>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

class TableTextLoader
{
public:
    TableTextLoader(Connection& cnn, const QString& table, const QStringList& columns,
                    const QString& filePath, const QVector<int>& columnTypes = {})
        : m_cnn(cnn), m_table(table), m_columnNames(columns), m_columns(columns.join(QLatin1Char(','))),
          m_columnCount(columns.size()), m_filePath(filePath), m_inTrans(cnn.transactionDepth() > 0)
    {
        if (cnn.kind() == DbKind::PostgreSQL) {
            m_pg = cnn.pgHandle();
            if (m_pg && columnTypes.size() == m_columnCount)
                m_types = columnTypes;
            else if (m_pg)
                readColumnTypes();
        } else if (cnn.kind() == DbKind::SQLite) {
            m_sqlite = cnn.sqliteHandle();
        }
    }

    ~TableTextLoader()
    {
        // Rows of an open SQLite transaction stay; a COPY given up half way (the load failed
        // elsewhere) is ended, so that the connection can be used again (the caller rolls back
        // what it did).
        if (m_sqlite) {
            try {
                endSqliteTransaction();
            } catch (...) {
            }
            if (m_sqliteStmt)
                sqlite3_finalize(m_sqliteStmt);
        }
        if (!m_pg)
            return;
        if (m_copy == Copy::Starting) {
            while (PGresult* r = PQgetResult(m_pg)) {
                const bool in = PQresultStatus(r) == PGRES_COPY_IN;
                PQclear(r);
                if (in) {
                    m_copy = Copy::Open;
                    break;
                }
            }
        }
        if (m_copy == Copy::Open)
            PQputCopyEnd(m_pg, "load given up");
        if (m_copy != Copy::None || m_pending)
            while (PGresult* r = PQgetResult(m_pg))
                PQclear(r);
    }

    void add(int lineNo, SqlValueList&& values)
    {
        m_added = true;
        if (streaming()) {
            addStreaming(PendingRow{lineNo, std::move(values)});
            return;
        }
        m_rows.append(PendingRow{lineNo, std::move(values)});
        if (!m_pg && !m_sqlite) {
            flush();
        } else if (m_rows.size() >= batchLines()) {
            if (m_sqlite)
                sqliteBatch(); // the transaction goes on
            else
                send();
        }
    }

    // True when the next add() may use the connection.
    bool addSends() const
    {
        if (streaming())
            return m_streamed || (m_rows.size() + 1 > holdLines() && !holdingAhead());
        return (!m_pg && !m_sqlite) || m_rows.size() + 1 >= batchLines();
    }

    // True when send() puts the rows held into the gather, leaving the connection alone.
    bool sendGathers() const
    {
        return streaming() && !m_streamed && m_gather && m_rows.size() <= holdLines() && allCopyable(m_rows);
    }

    // While the server still takes the COPY that an earlier batch of the connection left on its
    // way, the rows go on being held (up to kHoldAhead): the COPY that they open starts with all
    // of them at once when the connection is free, instead of with the first few and then as
    // fast as the rest are read. Whether the earlier COPY is done is asked every kBusyEvery rows.
    bool holdingAhead() const
    {
        if (!m_earlierBusy || m_rows.size() >= kHoldAhead)
            return false;
        if (m_rows.size() >= m_busyUntil) {
            m_lastBusy = m_earlierBusy();
            m_busyUntil = m_lastBusy ? m_rows.size() + kBusyEvery : kHoldAhead;
        }
        return m_lastBusy;
    }

    // The COPY text of the rows held ahead, made while the connection is still busy: the first
    // rows that a COPY may take, in order (putWaiting() sends it instead of making it again).
    // The text is kept as the UTF-8 that goes to the server, a few kilobytes converted at a time,
    // so that nothing of it is left to convert when the COPY opens.
    void renderAhead()
    {
        while (m_aheadRows < m_rows.size() && copyable(m_rows[m_aheadRows].values)) {
            appendCopyRow(m_ahead, m_rows[m_aheadRows++].values);
            if (m_ahead.size() >= kCopyChunk) {
                m_aheadBytes += m_ahead.toUtf8();
                m_ahead.truncate(0);
            }
        }
    }

    bool holdsAll() const { return streaming() && !m_streamed && !m_pending; }

    // A COPY of this batch left on its way that the server has not finished yet.
    bool stillTaking()
    {
        if (!m_pending || !streaming() || PQconsumeInput(m_pg) != 1)
            return false;
        return PQisBusy(m_pg) != 0;
    }

    void flush()
    {
        send();
        finish();
    }

    // Sends the rows gathered so far. A COPY on PostgreSQL with failFast is left on its way: its
    // outcome is read by finish() (or the next send()), and until then nothing else may use the
    // connection. Everything else completes here.
    void send()
    {
        if (streaming()) {
            sendStreaming();
            return;
        }
        finish();
        if (m_rows.isEmpty())
            return;
        if (m_pg && m_failFast) {
            if (allCopyable(m_rows)) {
                m_sent.swap(m_rows);
                m_rows.clear();
                if (!sendCopy(copyText(m_sent, 0, m_sent.size())))
                    failCopy(m_sent, 0, m_sent.size());
                m_pending = true;
                return;
            }
        }
        if (m_pg) {
            flushPostgres();
        } else if (m_sqlite) {
            sqliteBatch();
            endSqliteTransaction();
            return;
        } else
            for (const PendingRow& row : std::as_const(m_rows))
                insertRow(row);
        gSQL = insertSql(m_rows.constLast().values);
        m_rows.clear();
    }

    // Waits for a COPY left on its way (a streaming one ends here); a refused row throws as in
    // flush().
    void finish()
    {
        if (streaming() && !m_pending) {
            closeCopy();
            return;
        }
        if (m_sqlite)
            endSqliteTransaction();
        if (!m_pending)
            return;
        m_pending = false;
        if (streaming()) {
            waitCopy();
            return;
        }
        if (!drainResults())
            failCopy(m_sent, 0, m_sent.size());
        gSQL = insertSql(m_sent.constLast().values);
        m_sent.clear();
    }

    qsizetype batchLines() const { return m_pg && m_failFast ? kOnTheWayLines : kBatchLines; }

    bool m_stream = true;
    StatementGather* m_gather = nullptr;
    // Whether the connection still takes an earlier batch's COPY (holdingAhead()).
    std::function<bool()> m_earlierBusy;
    mutable qsizetype m_busyUntil = 0;
    mutable bool m_lastBusy = false;

private:
    QString insertSql(const SqlValueList& values) const
    {
        return QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" ( ") + m_columns +
               QStringLiteral(" ) ") + QStringLiteral(" Values ( ") + joinSqlValues(values) +
               QStringLiteral(" ) ");
    }

    // One line as the statement text, on its own (under a savepoint inside a transaction, so
    // that a refused line leaves the caller's transaction usable).
    void insertRow(const PendingRow& row)
    {
        gSQL = insertSql(row.values);
        try {
            if (m_inTrans && m_cnn.kind() == DbKind::PostgreSQL && !m_failFast) {
                m_cnn.Savepoint(kRowSavepoint);
                try {
                    m_cnn.Execute(gSQL);
                } catch (...) {
                    m_cnn.backToSavepoint(kRowSavepoint);
                    throw;
                }
                m_cnn.ReleaseSavepoint(kRowSavepoint);
            } else {
                m_cnn.Execute(gSQL);
            }
        } catch (...) {
            m_failedLine = row.lineNo;
            rethrowForLine(row.lineNo, m_filePath);
        }
    }

public:
    int failedLine() const { return m_failedLine; }
    bool added() const { return m_added; }

private:
    // ---- PostgreSQL: COPY, falling back to the statements of the lines ----

    void readColumnTypes()
    {
        RecordsetPtr rs =
            m_cnn.OpenRecordset(QStringLiteral("SELECT ") + m_columns + QStringLiteral(" FROM ") + m_table +
                                QStringLiteral(" WHERE 1 = 0"));
        for (int i = 0; i < rs->FieldCount(); ++i)
            m_types.append(rs->fieldInfo(i).type);
    }

    bool copyable(const SqlValueList& values) const
    {
        return values.size() == m_columnCount && readsAsStatementValues(values, m_types);
    }

    bool allCopyable(const QVector<PendingRow>& rows) const
    {
        for (const PendingRow& row : rows)
            if (!copyable(row.values))
                return false;
        return true;
    }

    void flushPostgres()
    {
        qsizetype i = 0;
        while (i < m_rows.size()) {
            if (!copyable(m_rows[i].values)) {
                insertRow(m_rows[i]);
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < m_rows.size() && copyable(m_rows[j].values))
                ++j;
            copyRows(i, j);
            i = j;
        }
    }

    static void appendCopyRow(QString& text, const SqlValueList& values)
    {
        for (qsizetype k = 0; k < values.size(); ++k) {
            if (k > 0)
                text += QLatin1Char('\t');
            appendCopyValue(text, values[k]);
        }
        text += QLatin1Char('\n');
    }

    QByteArray copyText(const QVector<PendingRow>& rows, qsizetype from, qsizetype to) const
    {
        qsizetype size = 0;
        for (qsizetype r = from; r < to; ++r)
            for (const SqlValue& v : rows[r].values)
                size += v.text.size() + 1;
        QString text;
        text.reserve(size + size / 8 + 16);
        for (qsizetype r = from; r < to; ++r)
            appendCopyRow(text, rows[r].values);
        return text.toUtf8();
    }

    // appendCopyField, with the common values (a bare number, a text that needs no escape)
    // copied in one piece.
    static void appendCopyValue(QString& out, const SqlValue& v)
    {
        const QString& t = v.text;
        const qsizetype n = t.size();
        if (v.kind == SqlLiteralKind::Number && n > 0 && !t.front().isSpace() && !t.back().isSpace()) {
            out += t;
            return;
        }
        if (v.kind == SqlLiteralKind::Text && n >= 2 && t.front() == QLatin1Char('\'') &&
            t.back() == QLatin1Char('\'')) {
            const QStringView inner = QStringView(t).mid(1, n - 2);
            bool plain = true;
            for (QChar c : inner) {
                const char16_t u = c.unicode();
                if (u == '\'' || u == '\\' || u == '\t' || u == '\r' || u == '\n') {
                    plain = false;
                    break;
                }
            }
            if (plain) {
                out += inner;
                return;
            }
        }
        appendCopyField(out, v);
    }

    // The row of a COPY that the server's report names ("COPY table, line n"), from the first
    // (when it names none).
    qsizetype refusedAt(qsizetype from, qsizetype to) const
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("line (\\d+)")).match(m_copyContext);
        if (!m.hasMatch())
            return from;
        return qBound(from, from + m.captured(1).toLongLong() - 1, to - 1);
    }

    // A COPY refused without a way back inside the caller's transaction: the refused row is
    // told from the server's report ("COPY table, line n").
    [[noreturn]] void failCopy(const QVector<PendingRow>& rows, qsizetype from, qsizetype to)
    {
        const qsizetype at = refusedAt(from, to);
        m_failedLine = rows[at].lineNo;
        gSQL = insertSql(rows[at].values);
        try {
            throw DbError(m_copyError.trimmed(), -1);
        } catch (...) {
            rethrowForLine(m_failedLine, m_filePath);
        }
    }

    void copyRows(qsizetype from, qsizetype to)
    {
        const QByteArray data = copyText(m_rows, from, to);
        if (m_failFast) {
            if (!runCopy(data))
                failCopy(m_rows, from, to);
            return;
        }
        if (m_inTrans)
            m_cnn.Savepoint(kBatchSavepoint);
        if (runCopy(data)) {
            if (m_inTrans)
                m_cnn.ReleaseSavepoint(kBatchSavepoint);
            return;
        }
        if (m_inTrans) {
            m_cnn.RollbackToSavepoint(kBatchSavepoint);
            m_cnn.ReleaseSavepoint(kBatchSavepoint);
        }
        // The database refused something of the batch: the lines one by one, up to the one it
        // refuses.
        for (qsizetype r = from; r < to; ++r)
            insertRow(m_rows[r]);
    }

    bool runCopy(const QByteArray& data) { return sendCopy(data) && drainResults(); }

    QByteArray copyCommand() const
    {
        return (QStringLiteral("COPY ") + m_table + QStringLiteral(" ( ") + m_columns +
                QStringLiteral(" ) FROM STDIN"))
            .toUtf8();
    }

    void keepError(const PGresult* r)
    {
        m_copyError = QString::fromUtf8(PQresultErrorMessage(r));
        const char* context = PQresultErrorField(r, PG_DIAG_CONTEXT);
        m_copyContext = context ? QString::fromUtf8(context) : QString();
    }

    // Starts the COPY and sends its rows; its outcome is left to drainResults(). False (the
    // results read) when the COPY did not start or its rows could not be sent.
    bool sendCopy(const QByteArray& data)
    {
        m_copyError.clear();
        m_copyContext.clear();
        PGresult* r = PQexec(m_pg, copyCommand().constData());
        const bool started = PQresultStatus(r) == PGRES_COPY_IN;
        if (!started && r)
            keepError(r);
        PQclear(r);
        if (!started) {
            drainResults();
            return false;
        }
        bool ok = true;
        constexpr qsizetype kChunk = 1 << 20;
        for (qsizetype off = 0; ok && off < data.size(); off += kChunk)
            ok = PQputCopyData(m_pg, data.constData() + off, int(qMin(kChunk, data.size() - off))) == 1;
        if (PQputCopyEnd(m_pg, ok ? nullptr : "copy data could not be sent") != 1)
            ok = false;
        if (!ok) {
            drainResults();
            if (m_copyError.isEmpty())
                m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
            return false;
        }
        return true;
    }

    // Reads the results left on the connection; false when one of them is an error.
    bool drainResults()
    {
        bool ok = true;
        while (PGresult* r = PQgetResult(m_pg)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
                if (ok)
                    keepError(r);
                ok = false;
            }
            PQclear(r);
        }
        if (!ok && m_copyError.trimmed().isEmpty())
            m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
        return ok;
    }

    // ---- PostgreSQL, streaming: one COPY open while the rows come ----

    bool streaming() const { return m_pg && m_stream; }
    int holdLines() const { return m_gather && m_failFast ? kGatherLines : 0; }

    void addStreaming(PendingRow&& row)
    {
        settlePending();
        if (!m_streamed) {
            if (m_rows.size() < holdLines() || holdingAhead()) {
                m_rows.append(std::move(row));
                if (m_rows.size() > holdLines())
                    renderAhead();
                return;
            }
            // Too many to gather: the rows held open the COPY with this one, and the server's
            // answer to it is read at the next row.
            startStreaming();
            enqueue(std::move(row));
            return;
        }
        enqueue(std::move(row));
        openCopy();
        if (m_copy == Copy::Open) {
            putWaiting();
            if (m_copyRows.size() >= kCopyLines)
                closeCopy();
        }
    }

    void startStreaming()
    {
        m_streamed = true;
        QVector<PendingRow> held;
        held.swap(m_rows);
        for (PendingRow& r : held)
            enqueue(std::move(r));
    }

    // The row goes to the COPY (started when none is open) or, when COPY would read it otherwise
    // than its statement, as that statement after the rows before it.
    void enqueue(PendingRow&& row)
    {
        if (copyable(row.values)) {
            if (m_copy == Copy::None)
                startCopy();
            m_rows.append(std::move(row));
            return;
        }
        closeCopy();
        useConnection();
        insertRow(row);
    }

    void sendStreaming()
    {
        settlePending();
        if (!m_streamed) {
            if (m_rows.isEmpty())
                return;
            if (sendGathers()) {
                gatherRows();
                return;
            }
            startStreaming();
        }
        openCopy();
        if (m_copy != Copy::Open)
            return;
        putWaiting();
        endCopy();
        if (m_failFast)
            m_pending = true;
        else
            waitCopy();
    }

    // The rows held, as one INSERT in the gathered request; done again the plain way (one COPY)
    // when the request is refused.
    void gatherRows()
    {
        QString sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" ( ") + m_columns +
                      QStringLiteral(" ) VALUES ");
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            sql += (i > 0 ? QStringLiteral(", ( ") : QStringLiteral("( ")) + joinSqlValues(m_rows[i].values) +
                   QStringLiteral(" )");
        gSQL = insertSql(m_rows.constLast().values);
        auto rows = std::make_shared<QVector<PendingRow>>(std::move(m_rows));
        m_rows.clear();
        m_ahead.clear();
        m_aheadBytes.clear();
        m_aheadRows = 0;
        Connection* cnn = &m_cnn;
        m_gather->add(sql, [cnn, rows, table = m_table, columns = m_columnNames, file = m_filePath,
                            types = m_types](int& failedLine) {
            TableTextLoader plain(*cnn, table, columns, file, types);
            plain.m_failFast = true;
            plain.m_stream = false;
            try {
                for (PendingRow& r : *rows)
                    plain.add(r.lineNo, std::move(r.values));
                plain.flush();
            } catch (...) {
                failedLine = plain.failedLine();
                throw;
            }
        });
    }

    // The gathered statements of the connection go first, on their own.
    void useConnection()
    {
        settlePending();
        if (m_gather && !m_gather->isEmpty())
            m_gather->complete();
    }

    void settlePending()
    {
        if (m_pending) {
            m_pending = false;
            waitCopy();
        }
    }

    // Sends the COPY command (behind the gathered statements and, for a batch that may go back,
    // its savepoint) without waiting for the server's answer.
    void startCopy()
    {
        settlePending();
        m_copyError.clear();
        m_copyContext.clear();
        QString lead;
        m_lead = 0;
        if (m_gather && !m_gather->isEmpty())
            lead = m_gather->take(m_lead);
        if (m_inTrans && !m_failFast)
            lead += QStringLiteral("SAVEPOINT ") + kBatchSavepoint + QStringLiteral("; ");
        if (!PQsendQuery(m_pg, (lead.toUtf8() + copyCommand()).constData())) {
            // Nothing went: the connection is gone, and the failure is the COPY's.
            m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
            if (m_lead)
                m_gather->delivered();
            m_lead = 0;
            m_copy = Copy::Failed;
            return;
        }
        m_copy = Copy::Starting;
    }

    // Reads the server's answer to the COPY command: the results of what led it, then the COPY
    // ready for rows.
    void awaitCopy()
    {
        int seen = 0;
        bool leadRefused = false, in = false;
        while (PGresult* r = PQgetResult(m_pg)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COPY_IN) {
                PQclear(r);
                in = true;
                break;
            }
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY &&
                m_copyError.isEmpty()) {
                keepError(r);
                leadRefused = seen < m_lead;
            }
            ++seen;
            PQclear(r);
        }
        const int lead = m_lead;
        m_lead = 0;
        if (in) {
            m_copy = Copy::Open;
            if (lead)
                m_gather->delivered();
            return;
        }
        if (m_copyError.trimmed().isEmpty())
            m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
        m_copy = Copy::None;
        if (leadRefused) {
            // What was gathered ahead is done again the plain way (a refusal there throws), then
            // the COPY on its own.
            m_gather->refused();
            startCopy();
            awaitCopy();
            return;
        }
        if (lead)
            m_gather->delivered();
        copyRefused();
    }

    // The rows waiting for the COPY go to libpq's buffer.
    void putWaiting()
    {
        // The COPY's first rows go to the server at once (libpq would hold them until some
        // kilobytes are gathered): it works on them while the next ones are read.
        const bool first = m_copyRows.isEmpty() && !m_rows.isEmpty();
        // The rows held ahead come first, their text made already.
        const qsizetype made = qMin(m_aheadRows, m_rows.size());
        if (made > 0) {
            if (!m_aheadBytes.isEmpty()) {
                // Their text converted already goes first, behind any text before it.
                putChunk();
                putBytes(m_aheadBytes);
                m_aheadBytes.clear();
            }
            if (m_chunk.isEmpty())
                m_chunk.swap(m_ahead);
            else
                m_chunk += m_ahead;
        }
        m_ahead.clear();
        m_aheadRows = 0;
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (i >= made)
                appendCopyRow(m_chunk, m_rows[i].values);
            m_copyRows.append(std::move(m_rows[i]));
        }
        m_rows.clear();
        if (first)
            m_chunkLimit = kFirstCopyChunk;
        if (first || m_chunk.size() >= m_chunkLimit) {
            const bool early = first || m_chunkLimit < kCopyChunk;
            putChunk();
            if (early && !m_putFailed)
                PQflush(m_pg);
            if (!first)
                m_chunkLimit = qMin(2 * m_chunkLimit, kCopyChunk);
        }
    }

    void putChunk()
    {
        if (m_chunk.isEmpty())
            return;
        const QByteArray data = m_chunk.toUtf8();
        m_chunk.truncate(0);
        putBytes(data);
    }

    void putBytes(const QByteArray& data)
    {
        if (m_putFailed || data.isEmpty())
            return;
        if (PQputCopyData(m_pg, data.constData(), int(data.size())) != 1) {
            m_putFailed = true;
            m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
        }
    }

    void endCopy()
    {
        putChunk();
        if (PQputCopyEnd(m_pg, m_putFailed ? "copy data could not be sent" : nullptr) != 1 &&
            m_copyError.isEmpty())
            m_copyError = QString::fromUtf8(PQerrorMessage(m_pg));
        m_putFailed = false;
        m_copy = Copy::Ended;
    }

    // A COPY whose command was sent is ready for rows (or its failure is handled).
    void openCopy()
    {
        if (m_copy == Copy::Starting)
            awaitCopy();
        if (m_copy == Copy::Failed) {
            m_copy = Copy::None;
            copyRefused();
        }
    }

    // Ends the open COPY and waits for its outcome.
    void closeCopy()
    {
        openCopy();
        if (m_copy != Copy::Open)
            return;
        putWaiting();
        endCopy();
        waitCopy();
    }

    // The outcome of the ended COPY.
    void waitCopy()
    {
        const bool ok = drainResults();
        m_copy = Copy::None;
        if (!ok) {
            copyRefused();
            return;
        }
        if (m_inTrans && !m_failFast)
            m_cnn.ReleaseSavepoint(kBatchSavepoint);
        if (!m_copyRows.isEmpty())
            gSQL = insertSql(m_copyRows.constLast().values);
        RowDisposal::dispose(std::move(m_copyRows));
        m_copyRows.clear();
    }

    // The server refused the COPY (or it did not start). With failFast the row it names is
    // the failure; otherwise back to before the COPY, the rows before that row again in one
    // COPY and the rest line by line, so that the refused line fails as its statement and the
    // rows before it stay.
    void copyRefused()
    {
        QVector<PendingRow> rows;
        rows.swap(m_copyRows);
        rows.reserve(rows.size() + m_rows.size());
        for (PendingRow& r : m_rows)
            rows.append(std::move(r));
        m_rows.clear();
        m_ahead.clear();
        m_aheadBytes.clear();
        m_aheadRows = 0;
        m_chunk.truncate(0);
        m_copy = Copy::None;
        if (rows.isEmpty())
            throw DbError(m_copyError.trimmed(), -1);
        if (m_failFast)
            failCopy(rows, 0, rows.size());
        if (m_inTrans) {
            m_cnn.RollbackToSavepoint(kBatchSavepoint);
            m_cnn.ReleaseSavepoint(kBatchSavepoint);
        }
        qsizetype from = refusedAt(0, rows.size());
        if (from > 0) {
            if (m_inTrans)
                m_cnn.Savepoint(kBatchSavepoint);
            if (runCopy(copyText(rows, 0, from))) {
                if (m_inTrans)
                    m_cnn.ReleaseSavepoint(kBatchSavepoint);
            } else {
                if (m_inTrans) {
                    m_cnn.RollbackToSavepoint(kBatchSavepoint);
                    m_cnn.ReleaseSavepoint(kBatchSavepoint);
                }
                from = 0;
            }
        }
        for (qsizetype r = from; r < rows.size(); ++r)
            insertRow(rows[r]);
    }

    // ---- SQLite: one prepared statement with bound values, many rows per transaction ----

    void sqliteBatch()
    {
        flushSqlite();
        gSQL = insertSql(m_rows.constLast().values);
        m_rows.clear();
    }

    void flushSqlite()
    {
        if (m_sqliteRows == 0) {
            if (m_inTrans)
                m_cnn.Savepoint(kBatchSavepoint);
            else
                m_cnn.BeginTrans();
        }
        qsizetype failedRow = -1;
        try {
            sqlite3_stmt* stmt = sqliteStatement();
            for (qsizetype r = 0; r < m_rows.size(); ++r) {
                failedRow = r;
                const SqlValueList& values = m_rows[r].values;
                if (values.size() != m_columnCount) {
                    // Let the database tell what is wrong with the statement of the line.
                    gSQL = insertSql(values);
                    m_cnn.Execute(gSQL);
                    continue;
                }
                for (int k = 0; k < m_columnCount; ++k)
                    bindValue(stmt, k + 1, values[k]);
                const int rc = sqlite3_step(stmt);
                if (rc != SQLITE_DONE) {
                    const QString message = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
                    sqlite3_reset(stmt);
                    throw DbError(message);
                }
                sqlite3_reset(stmt);
            }
            failedRow = -1;
        } catch (...) {
            keepSqliteRowsBefore();
            if (failedRow >= 0) {
                m_failedLine = m_rows[failedRow].lineNo;
                gSQL = insertSql(m_rows[failedRow].values);
                rethrowForLine(m_rows[failedRow].lineNo, m_filePath);
            }
            throw;
        }
        m_sqliteRows += m_rows.size();
        // A transaction takes many batches.
        if (m_sqliteRows >= kSqliteLines)
            endSqliteTransaction();
    }

public:
    // The file loader's SQLite rows: each line's fields bound straight from the line and the
    // statement stepped at once (no copy of the values is kept), many rows to a transaction as in
    // sqliteBatch(). The fields at the positions in `skipped` (ascending) are left out.
    void addSqliteFields(int lineNo, const TableTextFields& fields, const QVector<int>& skipped)
    {
        qsizetype count = fields.size();
        for (int k : skipped)
            if (k < fields.size())
                --count;
        if (count != m_columnCount) {
            // A line of another number of values: the statement of the line tells what is wrong.
            m_rows.append(PendingRow{lineNo, fieldValues(fields, skipped)});
            sqliteBatch();
            return;
        }
        sqlite3_stmt* stmt = sqliteStatement();
        if (m_sqliteRows == 0) {
            if (m_inTrans)
                m_cnn.Savepoint(kBatchSavepoint);
            else
                m_cnn.BeginTrans();
        }
        // Every text of the row goes into one buffer that stays put until the row is written
        // (UTF-8 takes at most three bytes for a UTF-16 unit).
        qsizetype room = 0;
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (fields.kind(i) == SqlLiteralKind::Text)
                room += 3 * fields.text(i).size();
        if (m_utf8.size() < room)
            m_utf8.resize(room);
        char* out = m_utf8.data();
        int index = 0;
        qsizetype next = 0;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (next < skipped.size() && skipped[next] == i) {
                ++next;
                continue;
            }
            ++index;
            const QStringView text = fields.text(i);
            const SqlLiteralKind kind = fields.kind(i);
            if (kind == SqlLiteralKind::Text) {
                char* end = appendTextContentUtf8(out, text);
                if (end) {
                    sqlite3_bind_text(stmt, index, out, int(end - out), SQLITE_STATIC);
                    out = end;
                    continue;
                }
            }
            bindLiteral(stmt, index, text, kind);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
            sqlite3_reset(stmt);
            keepSqliteRowsBefore();
            m_failedLine = lineNo;
            gSQL = insertSql(fieldValues(fields, skipped));
            try {
                throw DbError(message);
            } catch (...) {
                rethrowForLine(lineNo, m_filePath);
            }
        }
        sqlite3_reset(stmt);
        // gSQL follows the rows as it did batch by batch.
        if (++m_sqliteLines % kBatchLines == 0)
            gSQL = insertSql(fieldValues(fields, skipped));
        if (++m_sqliteRows >= kSqliteLines)
            endSqliteTransaction();
    }

    // True when the file loader gives its rows to addSqliteFields.
    bool writesSqliteRows() const { return m_sqlite != nullptr; }

    // The statement of the last line given to addSqliteFields, into gSQL.
    void setSqliteSql(const TableTextFields& fields, const QVector<int>& skipped)
    {
        gSQL = insertSql(fieldValues(fields, skipped));
    }

private:
    static SqlValueList fieldValues(const TableTextFields& fields, const QVector<int>& skipped)
    {
        SqlValueList values = fields.values();
        for (qsizetype k = skipped.size() - 1; k >= 0; --k)
            if (skipped[k] < values.size())
                values.remove(skipped[k]);
        return values;
    }

    sqlite3_stmt* sqliteStatement()
    {
        if (!m_sqliteStmt) {
            QString sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" ( ") + m_columns +
                          QStringLiteral(" ) VALUES ( ");
            for (int k = 0; k < m_columnCount; ++k)
                sql += k == 0 ? QStringLiteral("?") : QStringLiteral(",?");
            sql += QStringLiteral(" )");
            const QByteArray sqlUtf8 = sql.toUtf8();
            if (sqlite3_prepare_v2(m_sqlite, sqlUtf8.constData(), int(sqlUtf8.size()), &m_sqliteStmt, nullptr) !=
                SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        }
        return m_sqliteStmt;
    }

    // After a refused line: the rows before it stay (committed, or the savepoint released).
    void keepSqliteRowsBefore()
    {
        m_sqliteRows = 0;
        try {
            if (m_inTrans)
                m_cnn.ReleaseSavepoint(kBatchSavepoint);
            else
                m_cnn.CommitTrans();
        } catch (...) {
            if (!m_inTrans) {
                try {
                    m_cnn.RollbackTrans();
                } catch (...) {
                }
            }
        }
    }

    // The text inside a text literal (outer apostrophes off, '' undoubled) as UTF-8 at `out`;
    // the end of what was written, or null for a text with a surrogate (left to toUtf8()).
    static char* appendTextContentUtf8(char* out, QStringView literal)
    {
        qsizetype b = 0;
        qsizetype e = literal.size();
        while (b < e && (literal[b] == QLatin1Char(' ') || literal[b] == QLatin1Char('\t')))
            ++b;
        while (e > b && (literal[e - 1] == QLatin1Char(' ') || literal[e - 1] == QLatin1Char('\t')))
            --e;
        for (qsizetype i = b + 1; i < e - 1; ++i) {
            const char16_t u = literal[i].unicode();
            if (u < 0x80) {
                *out++ = char(u);
                if (u == '\'' && i + 1 < e - 1 && literal[i + 1] == QLatin1Char('\''))
                    ++i;
            } else if (u < 0x800) {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                return nullptr;
            } else {
                *out++ = char(0xE0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            }
        }
        return out;
    }

    void endSqliteTransaction()
    {
        if (m_sqliteRows == 0)
            return;
        m_sqliteRows = 0;
        if (m_inTrans)
            m_cnn.ReleaseSavepoint(kBatchSavepoint);
        else
            m_cnn.CommitTrans();
    }

    static void bindValue(sqlite3_stmt* stmt, int index, const SqlValue& v)
    {
        bindLiteral(stmt, index, v.text, v.kind);
    }

    // One checked literal bound as the statement would store it (a text copied by SQLite).
    static void bindLiteral(sqlite3_stmt* stmt, int index, QStringView text, SqlLiteralKind kind)
    {
        switch (kind) {
        case SqlLiteralKind::Boolean:
            sqlite3_bind_int64(stmt, index, sqlLiteralValue(SqlValue{text.toString(), kind}).toBool() ? 1 : 0);
            return;
        case SqlLiteralKind::Number: {
            qlonglong n = 0;
            if (sqlIntegerValue(text, &n))
                sqlite3_bind_int64(stmt, index, n);
            else
                sqlite3_bind_double(stmt, index, sqlNumberValue(text));
            return;
        }
        case SqlLiteralKind::Text: {
            const QByteArray utf8 = sqlTextContent(text).toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            return;
        }
        case SqlLiteralKind::Null:
        case SqlLiteralKind::Invalid:
            sqlite3_bind_null(stmt, index);
            return;
        }
    }

    enum class Copy { None, Starting, Open, Ended, Failed };

    Connection& m_cnn;
    QString m_table;
    QStringList m_columnNames;
    QString m_columns;
    int m_columnCount;
    QString m_filePath;
    bool m_inTrans;
    pg_conn* m_pg = nullptr;
    sqlite3* m_sqlite = nullptr;
    sqlite3_stmt* m_sqliteStmt = nullptr;
    qsizetype m_sqliteRows = 0; // rows in the open SQLite transaction
    qsizetype m_sqliteLines = 0; // rows given to addSqliteFields
    QByteArray m_utf8;           // the texts of the row being written
    QVector<int> m_types;
    QVector<PendingRow> m_rows;
    QVector<PendingRow> m_sent; // the rows of a COPY on its way
    bool m_pending = false;
    int m_failedLine = 0;
    QString m_copyError, m_copyContext;
    // Streaming: the COPY's state, the rows put into it, the text not yet handed to libpq, the
    // results of the gathered statements ahead of its command.
    Copy m_copy = Copy::None;
    bool m_streamed = false;
    bool m_putFailed = false;
    QVector<PendingRow> m_copyRows;
    QString m_chunk;
    // The COPY text of m_rows' first m_aheadRows rows (renderAhead()): its UTF-8 so far, and
    // the rest not yet converted.
    QByteArray m_aheadBytes;
    QString m_ahead;
    qsizetype m_aheadRows = 0;
    qsizetype m_chunkLimit = kCopyChunk;
    bool m_added = false; // a row was ever added
    int m_lead = 0;

public:
    // Set when a failure may spoil the caller's transaction (the caller rolls it back): no
    // savepoints on PostgreSQL.
    bool m_failFast = false;
};

} // namespace

StatementGather::StatementGather(Connection& cnn) : m_cnn(cnn) {}

StatementGather::~StatementGather()
{
    if (m_sent) {
        try {
            m_cnn.takeScriptRows();
        } catch (...) {
        }
    }
}

void StatementGather::add(const QString& sql, std::function<void(int&)> plain)
{
    m_sql << sql;
    m_plain << std::move(plain);
}

bool StatementGather::isEmpty() const
{
    return m_sql.isEmpty() && !m_sent;
}

bool StatementGather::hasUnsent() const
{
    return !m_sql.isEmpty();
}

QString StatementGather::take(int& results)
{
    finish();
    if (m_sql.isEmpty()) {
        results = 0;
        return QString();
    }
    results = int(m_sql.size()) + 2;
    QString out = QStringLiteral("SAVEPOINT ") + kGatherSavepoint + QStringLiteral("; ");
    for (const QString& s : std::as_const(m_sql))
        out += s + QStringLiteral("; ");
    out += QStringLiteral("RELEASE SAVEPOINT ") + kGatherSavepoint + QStringLiteral("; ");
    m_sql.clear();
    m_onTheWay = std::move(m_plain);
    m_plain.clear();
    return out;
}

void StatementGather::delivered()
{
    m_onTheWay.clear();
}

void StatementGather::refused()
{
    const QVector<std::function<void(int&)>> parts = std::move(m_onTheWay);
    m_onTheWay.clear();
    m_cnn.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kGatherSavepoint + QStringLiteral("; RELEASE SAVEPOINT ") +
                  kGatherSavepoint);
    for (const auto& part : parts)
        part(m_failedLine);
}

void StatementGather::send()
{
    finish();
    if (m_sql.isEmpty())
        return;
    int results = 0;
    m_cnn.sendScript(take(results));
    m_sent = true;
}

void StatementGather::finish()
{
    if (!m_sent)
        return;
    m_sent = false;
    try {
        m_cnn.takeScriptRows();
    } catch (const DbError&) {
        refused();
        return;
    }
    delivered();
}

void StatementGather::complete()
{
    send();
    finish();
}

int StatementGather::failedLine() const
{
    return m_failedLine;
}

struct TableTextBatch::Impl
{
    Impl(Connection& cnn, const QString& table, const QStringList& columns, const QString& source,
         const QVector<int>& types)
        : loader(cnn, table, columns, source, types)
    {
    }
    TableTextLoader loader;
};

TableTextBatch::TableTextBatch(Connection& cnn, const QString& table, const QStringList& columns,
                               const QString& source, bool failFast, const QVector<int>& columnTypes,
                               StatementGather* gather)
    : d(std::make_unique<Impl>(cnn, table, columns, source, columnTypes))
{
    d->loader.m_failFast = failFast && cnn.transactionDepth() > 0;
    if (d->loader.m_failFast && gather && &gather->connection() == &cnn)
        d->loader.m_gather = gather;
}

TableTextBatch::~TableTextBatch() = default;

void TableTextBatch::add(int lineNo, SqlValueList&& values)
{
    d->loader.add(lineNo, std::move(values));
}

void TableTextBatch::flush()
{
    d->loader.flush();
}

void TableTextBatch::send()
{
    d->loader.send();
}

void TableTextBatch::finish()
{
    d->loader.finish();
}

bool TableTextBatch::addSends() const
{
    return d->loader.addSends();
}

int TableTextBatch::failedLine() const
{
    return d->loader.failedLine();
}

bool TableTextBatch::hasRows() const
{
    return d->loader.added();
}

void TableTextBatch::setStreaming(bool on)
{
    d->loader.m_stream = on;
}

void TableTextBatch::holdWhile(std::function<bool()> earlierBusy)
{
    d->loader.m_busyUntil = 0;
    d->loader.m_earlierBusy = std::move(earlierBusy);
}

bool TableTextBatch::stillTaking()
{
    return d->loader.stillTaking();
}

bool TableTextBatch::holdsAll() const
{
    return d->loader.holdsAll();
}

bool TableTextBatch::sendGathers() const
{
    return d->loader.sendGathers();
}

long loadTableTextFile(const QString& filePath, const QString& table, Connection& cnn,
                       const TableTextLoadOptions& options)
{
    AnsiLineReader reader;
    reader.open(filePath);
    QString line;
    if (!reader.readLine(line))
        throw Error(QStringLiteral("Input past end of file: %1").arg(filePath), 62);

    QStringList columns;
    QVector<int> skipped; // positions of an RNo column, in ascending order
    const QStringList names = line.split(QLatin1Char(','));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = TrimQuote(names[i].trimmed()).trimmed();
        if (options.skipRNo && name.compare(QLatin1String("RNO"), Qt::CaseInsensitive) == 0)
            skipped.append(int(i));
        else
            columns.append(name);
    }
    try {
        checkedSqlName(table, QStringLiteral("Table name"));
        const QStringList existing = cnn.tableColumns(table);
        if (existing.isEmpty())
            throw Error(QStringLiteral("table %1 does not exist").arg(table));
        checkColumnNames(columns, existing);
    } catch (...) {
        rethrowForLine(1, filePath);
    }
    sys().processEvents();

    TableTextLoader loader(cnn, table, columns, filePath);
    loader.m_failFast = options.failFast && cnn.transactionDepth() > 0;
    // On SQLite each row is bound from its line and written before the next line is read.
    const bool sqliteRows = loader.writesSqliteRows();
    TableTextFields fields;
    QString lastLine; // on SQLite, the last row's line (for gSQL)
    long lines = 0;
    int lineNo = 1;
    QString lineEnd;
    while (reader.readLine(line, &lineEnd)) {
        ++lineNo;
        ++lines;
        const int rowLine = lineNo; // a row that runs over line ends is told by its first line
        std::exception_ptr refused;
        for (;;) {
            const qsizetype bad = fields.split(line);
            if (bad < 0) {
                refused = nullptr;
                break;
            }
            try {
                fields.throwNotALiteral(bad);
            } catch (...) {
                refused = std::current_exception();
            }
            // A text in apostrophes that is still open at the line end goes on on the next
            // line, with the line break as the file has it.
            QString next, nextEnd;
            if (!endsInsideTextLiteral(line) || lineEnd.isEmpty() || !reader.readLine(next, &nextEnd))
                break;
            line += lineEnd + next;
            lineEnd = nextEnd;
            ++lineNo;
        }
        if (refused) {
            // The rows before the refused line go in first; a line among them that the database
            // refuses is the first failure of the file.
            if (sqliteRows && lines > 1) {
                fields.split(lastLine);
                loader.setSqliteSql(fields, skipped);
            }
            if (loader.m_failFast)
                loader.finish();
            else
                loader.flush();
            try {
                std::rethrow_exception(refused);
            } catch (...) {
                rethrowForLine(rowLine, filePath);
            }
        }
        if (options.yieldPerBatch && lines % kBatchLines == 0)
            sys().processEvents();
        if (sqliteRows) {
            loader.addSqliteFields(rowLine, fields, skipped);
            // The line stays for gSQL at the end, swapped out rather than copied.
            line.swap(lastLine);
            continue;
        }
        SqlValueList values = fields.values();
        for (qsizetype k = skipped.size() - 1; k >= 0; --k)
            if (skipped[k] < values.size())
                values.remove(skipped[k]);
        loader.add(rowLine, std::move(values));
    }
    if (sqliteRows && lines > 0) {
        fields.split(lastLine);
        loader.setSqliteSql(fields, skipped);
    }
    loader.flush();
    reader.close();
    return lines;
}

bool LoadTextToDB(const QString& filePath, const QString& table, const ConnectionPtr& cnn, long& count)
{
    try {
        if (!cnn)
            throw Error(QStringLiteral("Object variable or With block variable not set"), 91);
        count = loadTableTextFile(filePath, table, *cnn);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("LoadTextToDB"));
        return false;
    }
}

bool LoadCSV2FG(const QString& filePath, FlexGrid* grid, int fixedRows)
{
    try {
        if (!FileExists(filePath)) {
            gMsg = QStringLiteral("File Not Found:") + filePath;
            sys().messageBox(gMsg, vbOKOnly, MsgIcon::None, gAppTitle);
            return false;
        }
        AnsiLineReader reader;
        reader.open(filePath);
        const bool redraw = grid->Redraw();
        grid->setRedraw(false);
        grid->setFixedRows(0);
        grid->setRows(0);
        QString line;
        while (reader.readLine(line))
            grid->AddItem(QString(line).replace(QLatin1Char(','), QLatin1Char('\t')));
        reader.close();
        // A file shorter than the fixed rows asked for gets empty fixed rows below its lines.
        grid->setFixedRows(fixedRows);
        grid->setRedraw(redraw);
        return true;
    } catch (...) {
        ErrorReport(QStringLiteral("LoadCSV2FG"));
        if (grid)
            grid->setRedraw(true);
        return false;
    }
}

} // namespace zel
