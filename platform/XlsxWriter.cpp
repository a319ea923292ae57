/*
 * Writes a table of strings as a new workbook through libxlsxwriter, and adds rows to an existing
 * one by editing the sheet's XML inside the zip archive. Both ways use plainNumber() to decide
 * whether a text becomes a numeric cell or a string cell. Appending finds the sheet's part,
 * records where the rows lie in its text, splices new row elements in after the last row with a
 * value, and copies the text around the cell data as it stands. An exception before commit()
 * succeeds discards the edit.
 */
#include "platform/XlsxWriter.h"

#include "platform/Error.h"
#include "platform/WinPath.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zel::xlsx {

namespace {

const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

QString escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue; // not allowed in XML
        switch (u) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Removes the characters that a spreadsheet cell cannot hold.
QByteArray cellUtf8(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        clean += ch;
    }
    return clean.toUtf8();
}

// Owns one open libzip archive. replace() registers new content in memory and commit() writes it;
// destruction without a successful commit throws the changes away. Copying is deleted because two
// owners would release the same handle.
class ZipArchive
{
public:
    explicit ZipArchive(const QString& path) : m_path(path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), 0, &err);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw Error(QStringLiteral("Cannot open the workbook %1: %2").arg(path, why));
        }
    }
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip_int64_t locate(const QString& name) const
    {
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }

    QByteArray read(const QString& name) const
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            throw Error(QStringLiteral("The workbook %1 has no part %2").arg(m_path, name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
            throw Error(QStringLiteral("Cannot read %1 of %2").arg(name, m_path));
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw Error(QStringLiteral("Cannot read %1 of %2").arg(name, m_path));
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        if (got < 0 || zip_uint64_t(got) != st.size)
            throw Error(QStringLiteral("Cannot read %1 of %2").arg(name, m_path));
        return data;
    }

    void replace(const QString& name, const QByteArray& data)
    {
        const zip_int64_t index = locate(name);
        // malloc(0) may return null, which would look like lack of memory, so at least one byte is
        // requested. The copy must outlive this call because libzip reads it during commit().
        void* copy = std::malloc(std::max<size_t>(1, size_t(data.size())));
        if (!copy)
            throw Error(QStringLiteral("Out of memory"), 7);
        std::memcpy(copy, data.constData(), size_t(data.size()));
        // The final argument 1 makes the source free the buffer. Until the source exists the copy
        // is freed here; after a failed replacement zip_source_free() releases both; after a
        // successful one the archive owns them.
        zip_source_t* src = zip_source_buffer(m_zip, copy, zip_uint64_t(data.size()), 1);
        if (!src) {
            std::free(copy);
            throw Error(QStringLiteral("Cannot write %1 of %2").arg(name, m_path));
        }
        if (zip_file_replace(m_zip, zip_uint64_t(index), src, 0) != 0) {
            zip_source_free(src);
            throw Error(QStringLiteral("Cannot write %1 of %2").arg(name, m_path));
        }
    }

    void commit()
    {
        // On failure zip_close() leaves the handle open, so m_zip stays set for the destructor to
        // discard. On success the handle is gone, and the null below prevents a second release.
        if (zip_close(m_zip) != 0) {
            const QString why = QString::fromUtf8(zip_strerror(m_zip));
            throw Error(QStringLiteral("Cannot save the workbook %1: %2").arg(m_path, why));
        }
        m_zip = nullptr;
    }

private:
    QString m_path;
    zip_t* m_zip = nullptr;
};

// The part name of the sheet called `sheetName` ("xl/worksheets/sheet1.xml").
QString sheetPart(const ZipArchive& zip, const QString& sheetName)
{
    // The name leads to the part in two steps: workbook.xml gives the sheet's relationship id, and
    // the rels part gives the target for that id.
    QString relId;
    {
        QXmlStreamReader xml(zip.read(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd() && relId.isEmpty()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet") &&
                xml.attributes().value(QLatin1String("name")).compare(sheetName, Qt::CaseInsensitive) == 0) {
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // name() leaves out the namespace prefix, so r:id matches whatever its prefix
                    // is, while sheetId does not.
                    if (a.name() == QLatin1String("id"))
                        relId = a.value().toString();
                }
            }
        }
    }
    if (relId.isEmpty())
        throw Error(QStringLiteral("The workbook has no sheet %1").arg(sheetName));
    QXmlStreamReader rels(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement &&
            rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QLatin1String("Id")) == relId) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // A target with a leading slash counts from the archive root, others from the xl
            // folder: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
            // "xl/worksheets/sheet1.xml".
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    throw Error(QStringLiteral("The workbook's sheet %1 has no part").arg(sheetName));
}

// One row element of the sheet. The half-open range from start to end holds character offsets into
// the decoded sheet text, not UTF-8 byte offsets, so they fit QString::mid(). hasValue stays false
// for a row with nothing but formatted empty cells.
struct RowSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
    int number = 0;
    bool hasValue = false;
};

// Row number and column number (1-based) of a cell reference such as "C12".
void parseRef(QStringView ref, int* col, int* row)
{
    int c = 0;
    int r = 0;
    for (const QChar ch : ref) {
        // Letters are base 26 digits from 1 to 26: "AB7" gives column 1, then 1 * 26 + 2 = 28, and
        // row 7.
        if (ch.isLetter())
            c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
        else if (ch.isDigit())
            r = r * 10 + (ch.unicode() - '0');
    }
    if (col)
        *col = c;
    if (row)
        *row = r;
}

// Builds one row element; number is 1-based while the cell index is 0-based. Empty cells are left
// out, and the others keep their place through their own reference: "x", "", "5" as row 7 gives a
// text cell A7 and a numeric cell C7.
QString rowXml(int number, const QStringList& cells)
{
    QString xml = QStringLiteral("<row r=\"%1\">").arg(number);
    for (int c = 0; c < cells.size(); ++c) {
        const QString& text = cells[c];
        if (text.isEmpty())
            continue;
        const QString ref = columnName(c) + QString::number(number);
        double v = 0;
        // A number goes in as its original text, which needs no escaping. Other text is stored
        // inline, so the workbook's shared string table needs no change. Both placeholders are
        // filled in one arg() call, so a "%1" inside the text is not substituted.
        if (plainNumber(text, &v))
            xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, text);
        else
            xml += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
                       .arg(ref, escapeXml(text));
    }
    xml += QStringLiteral("</row>");
    return xml;
}

} // namespace

// True when the text can be stored as a number and come back exactly as written; value may be null
// and is set only on success. Codes such as "007" or "+5" fail the pattern and stay text.
bool plainNumber(const QString& text, double* value)
{
    static const QRegularExpression shape(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,15})?$"));
    if (!shape.match(text).hasMatch())
        return false;
    if (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        return false; // "1.50" keeps its form as text
    if (text == QLatin1String("-0"))
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The value must print back as the same text at 15 significant digits: "0.00001" prints as
    // "1e-05" and so stays text, as does "1234567890.1234567" with its 17 digits. This also
    // rejects a trailing line feed, which the $ of the pattern lets through.
    if (!ok || !std::isfinite(v) || QString::number(v, 'g', 15) != text)
        return false;
    if (value)
        *value = v;
    return true;
}

// Turns a 0-based index into letters. There is no zero digit, hence the n - 1 in each step: for
// 27, n = 28 gives B, then n = 1 gives A, so "AB". parseRef() counts from 1, so its columns must
// be lowered by one first.
QString columnName(int col)
{
    QString name;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar('A' + (n - 1) % 26));
    return name;
}

void writeWorkbook(const QString& path, const QString& sheetName, const QList<QStringList>& rows)
{
    const QString native = nativePath(path);
    if (QFile::exists(native) && !QFile::remove(native))
        throw Error(QStringLiteral("Cannot replace the file %1").arg(path), 75);
    lxw_workbook* wb = workbook_new(QFile::encodeName(native).constData());
    if (!wb)
        throw Error(QStringLiteral("Cannot create the workbook %1").arg(path), 75);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
    if (!ws) {
        // workbook_close() frees the workbook but may also write a file, which is removed again.
        workbook_close(wb);
        QFile::remove(native);
        throw Error(QStringLiteral("Invalid sheet name %1").arg(sheetName), 5);
    }
    lxw_error failure = LXW_NO_ERROR;
    for (int r = 0; r < rows.size() && failure == LXW_NO_ERROR; ++r) {
        for (int c = 0; c < rows[r].size() && failure == LXW_NO_ERROR; ++c) {
            const QString& text = rows[r][c];
            if (text.isEmpty())
                continue;
            double v = 0;
            if (plainNumber(text, &v))
                failure = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr);
            else
                failure = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cellUtf8(text).constData(),
                                                 nullptr);
        }
    }
    // Runs even after a failed cell, since closing is what frees the workbook; the cell's error
    // takes precedence over the result of closing.
    const lxw_error closed = workbook_close(wb);
    if (failure == LXW_NO_ERROR)
        failure = closed;
    if (failure != LXW_NO_ERROR)
        throw Error(QStringLiteral("Cannot write the workbook %1: %2")
                        .arg(path, QString::fromUtf8(lxw_strerror(failure))),
                    75);
}

void appendRows(const QString& path, const QString& sheetName, const QList<QStringList>& rows)
{
    ZipArchive zip(resolvePath(path));
    const QString part = sheetPart(zip, sheetName);
    const QString sheet = QString::fromUtf8(zip.read(part));

    // Where the rows are and which of them hold a value.
    QList<RowSpan> spans;
    qsizetype dataStart = -1;
    qsizetype dataEnd = -1;
    bool selfClosingData = false;
    int lastUsed = 0;
    int maxCol = 0;
    {
        QXmlStreamReader xml(sheet);
        RowSpan current;
        bool inRow = false;
        while (!xml.atEnd()) {
            // The reader's position before a token is read is where that token starts in the sheet
            // text.
            const qsizetype before = qsizetype(xml.characterOffset());
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("sheetData") && xml.namespaceUri() == kMainNs) {
                    dataStart = before;
                } else if (xml.name() == QLatin1String("row")) {
                    inRow = true;
                    current = RowSpan();
                    current.start = before;
                    current.number = xml.attributes().value(QLatin1String("r")).toInt();
                    if (current.number <= 0)
                        current.number = spans.isEmpty() ? 1 : spans.last().number + 1;
                } else if (inRow && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("is") ||
                                     xml.name() == QLatin1String("f"))) {
                    // A formula counts even without a stored result, so new rows do not overwrite
                    // it.
                    current.hasValue = true;
                } else if (inRow && xml.name() == QLatin1String("c")) {
                    int col = 0;
                    parseRef(xml.attributes().value(QLatin1String("r")), &col, nullptr);
                    maxCol = std::max(maxCol, col);
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("row") && inRow) {
                    inRow = false;
                    current.end = qsizetype(xml.characterOffset());
                    spans << current;
                    if (current.hasValue)
                        lastUsed = std::max(lastUsed, current.number);
                } else if (xml.name() == QLatin1String("sheetData") && xml.namespaceUri() == kMainNs) {
                    dataEnd = qsizetype(xml.characterOffset());
                    // "<sheetData/>" ends where it starts.
                    selfClosingData = sheet.mid(dataStart, dataEnd - dataStart).endsWith(QLatin1String("/>"));
                }
            }
        }
        if (xml.hasError())
            throw Error(QStringLiteral("The sheet %1 of %2 cannot be read: %3")
                            .arg(sheetName, path, xml.errorString()));
    }
    if (dataStart < 0 || dataEnd < 0)
        throw Error(QStringLiteral("The sheet %1 of %2 has no cell data").arg(sheetName, path));

    // With values down to row 3, formatted empty rows 4 to 8 and two rows to add, firstNew is 4
    // and lastNew is 5: rows 1 to 3 go before, 4 and 5 are replaced, and 6 to 8 go after. With
    // nothing to add, lastNew is 3 and all existing rows are kept.
    const int firstNew = lastUsed + 1;
    const int lastNew = lastUsed + int(rows.size());
    QString before;
    QString after;
    for (const RowSpan& s : spans) {
        const QString text = sheet.mid(s.start, s.end - s.start);
        if (s.number < firstNew)
            before += text;
        else if (s.number > lastNew)
            after += text;
    }
    QString added;
    int widest = maxCol;
    for (int i = 0; i < rows.size(); ++i) {
        added += rowXml(firstNew + i, rows[i]);
        widest = std::max(widest, int(rows[i].size()));
    }
    // The sheet's namespace prefix, if it uses one, for the rebuilt element.
    QString tag = QStringLiteral("sheetData");
    {
        const QString head = sheet.mid(dataStart, 40);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^<([A-Za-z_][\\w.-]*:)?sheetData")).match(head);
        if (m.hasMatch() && !m.captured(1).isEmpty())
            tag = m.captured(1) + tag;
    }
    QString openTag;
    // An empty element has to be opened up to take rows: "<sheetData/>" loses its last two
    // characters and becomes "<sheetData>", and trimmed() removes a space left before the slash.
    if (selfClosingData) {
        openTag = sheet.mid(dataStart, dataEnd - dataStart);
        openTag.chop(2);
        openTag = openTag.trimmed() + QLatin1Char('>');
    } else {
        const qsizetype close = sheet.indexOf(QLatin1Char('>'), dataStart);
        openTag = sheet.mid(dataStart, close - dataStart + 1);
    }
    QString rebuilt = sheet.left(dataStart) + openTag + before + added + after + QStringLiteral("</") + tag +
                      QLatin1Char('>') + sheet.mid(dataEnd);

    // The used range grows to the new rows.
    if (!rows.isEmpty()) {
        static const QRegularExpression dim(
            QStringLiteral("<dimension ref=\"([A-Z]+[0-9]+)(?::([A-Z]+[0-9]+))?\""));
        const QRegularExpressionMatch m = dim.match(rebuilt);
        if (m.hasMatch()) {
            int endCol = 0;
            int endRow = 0;
            // With "A1:C5", rows 6 and 7 added and a widest row of four columns, the old end is
            // column 3, row 5, and the new range is A1:D7. A single reference such as "A1" serves
            // as both corners. Taking the maximum keeps a range that already reaches further from
            // shrinking.
            parseRef(m.captured(2).isEmpty() ? m.captured(1) : m.captured(2), &endCol, &endRow);
            const QString ref = m.captured(1) + QLatin1Char(':') + columnName(std::max(endCol, widest) - 1) +
                                QString::number(std::max(endRow, lastNew));
            rebuilt.replace(m.capturedStart(0), m.capturedLength(0),
                            QStringLiteral("<dimension ref=\"%1\"").arg(ref));
        }
    }
    zip.replace(part, rebuilt.toUtf8());
    zip.commit();
}

} // namespace zel::xlsx
