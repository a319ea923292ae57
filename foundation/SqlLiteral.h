#pragma once
// The one rule for values and names that come from files (table text files of stores and
// backups) and are written into SQL.
//
// A value, blanks around it aside, must be exactly one SQL literal:
//   NULL, TRUE or FALSE (any letter case),
//   a number: optional sign, digits with an optional decimal point, optional exponent
//     ("12", "-1.5", ".5", "1.", "1E+20"),
//   a text between apostrophes, every apostrophe inside it doubled ('it''s').
// Readers check each value after their own conversions and then pass it on unchanged, inline or
// bound; nothing else of a file ever becomes SQL text. A name (table or column) must be a plain
// name: ASCII letters, digits and "_" (plus what the reading routine allows in addition).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>
#include <vector>

namespace zel {

enum class SqlLiteralKind { Invalid, Null, Boolean, Number, Text };

// What kind of literal the value is (blanks around it aside); Invalid when it is none.
SqlLiteralKind sqlLiteralKind(QStringView value);

// One value of a data line after the reader's conversions, with its kind (never Invalid).
struct SqlValue
{
    QString text; // as it will be written into a statement
    SqlLiteralKind kind = SqlLiteralKind::Null;
};
using SqlValueList = QVector<SqlValue>;

// Splits one data line of a table text file into its values, applying the reader's conversions
// to each field: an empty field becomes NULL, a field whose first character is "#" has every "#"
// turned into an apostrophe. Fields are separated by ","; a comma inside a text literal is part
// of the text (a line whose plain comma split already gives literals is split that way).
// Throws zel::Error naming the field (1-based) when a field is no literal.
SqlValueList splitTableTextLine(const QString& line);

// The same split without a copy of each value, for readers that bind the values straight away:
// each field is a view of the line (of a converted copy for a field that began with "#"), with
// its kind. One object serves line after line; the fields stay valid while the line does and
// until the next split.
class TableTextFields
{
public:
    // Splits the line as splitTableTextLine does; the index of the first field that is no
    // literal, or -1 when every field is one.
    qsizetype split(const QString& line);
    qsizetype size() const { return qsizetype(m_fields.size()); }
    QStringView text(qsizetype i) const;
    SqlLiteralKind kind(qsizetype i) const { return m_fields[i].kind; }
    // The fields as splitTableTextLine gives them.
    SqlValueList values() const;
    // The error splitTableTextLine throws for the field that is no literal.
    [[noreturn]] void throwNotALiteral(qsizetype bad) const;

private:
    enum class Source : unsigned char { Line, Converted, Null };
    struct Field
    {
        qsizetype start = 0;
        qsizetype size = 0;
        SqlLiteralKind kind = SqlLiteralKind::Null;
        Source source = Source::Line;
    };
    qsizetype splitOnce(bool quoted, bool stopAtBad);

    const QString* m_line = nullptr;
    std::vector<Field> m_fields;
    QString m_converted; // the fields that began with "#", one after the other
};

// True when the line ends inside a text literal: an apostrophe opened a text (outside one, at
// any place) that no apostrophe closes before the end. Such a line of a table text file goes on
// on the next line (the text holds a line break).
bool endsInsideTextLiteral(QStringView line);

// The values joined by "," as they go into an INSERT statement.
QString joinSqlValues(const SqlValueList& values);

// The value of a checked literal for binding: null, bool, qlonglong (an integer that fits) or
// double (any other number), or the text without its apostrophes and with '' undoubled.
QVariant sqlLiteralValue(const SqlValue& value);
// The text inside a text literal: outer apostrophes removed, '' undoubled (blanks around the
// literal ignored).
QString sqlTextContent(QStringView literal);
// True when a number literal is an integer (no point, no exponent) that fits 64 bits.
bool sqlIntegerValue(QStringView number, qlonglong* out);
// The value of a number literal as the nearest double.
double sqlNumberValue(QStringView number);

// Appends the value in the text format of PostgreSQL's COPY: NULL as \N, a text without its
// quotes with backslash, tab, CR and LF escaped, numbers and TRUE/FALSE as they stand.
void appendCopyField(QString& out, const SqlValue& value);

// True when the name is a plain name: not empty, ASCII letters, digits, "_" and the characters
// of `extra` only.
bool isPlainSqlName(QStringView name, QStringView extra = {});

// Checks names read from a file against the columns of the target table: each must be a plain
// name and one of `tableColumns` (letter case ignored). Throws zel::Error naming the first bad one.
void checkColumnNames(const QStringList& names, const QStringList& tableColumns);

// A floating value as the platform's Str()/CStr() writes it: at most `digits` significant
// digits, no trailing zeros, plain digits for integral values below 10^digits, otherwise an
// exponent written "1E+20" / "1E-05".
QString vbNumberText(double value, int digits = 15);
// The number that vbNumberText(value, 15) reads back as (0 for no finite value).
double vbNumberValue(double value);

} // namespace zel
