/*
 * Turns a variant into the bare text of a SQL number. SqlNumber sends finite numeric types
 * straight to vbNumberText and puts the rest through Val, which cuts the leading number out of a
 * text and falls back to 0.
 */
#include "foundation/RecordSql.h"

#include <cmath>

#include "foundation/Record.h"
#include "foundation/SqlLiteral.h"
#include "platform/Error.h"

namespace zel {

double Val(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    // QChar::isDigit also accepts digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // A sign or a point by itself is no number: "-." gives 0.
    if (digits == 0)
        return 0;
    qsizetype end = i;
    if (i < n && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e') || text[i] == QLatin1Char('D') ||
                  text[i] == QLatin1Char('d'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        // The exponent counts only when a digit follows: "2D3" reads as 2000, while "1E+" stops
        // before the E and reads as 1.
        if (j > expStart)
            end = j;
    }
    QString number = text.mid(start, end - start);
    number.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('E'));
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

QString SqlNumber(const QVariant& value)
{
    if (isVbNull(value))
        throw Error(QStringLiteral("Invalid use of Null"), 94);
    if (!value.isValid())
        return QStringLiteral("0");
    // A number read back from its own text is the number itself (the text is the shortest that
    // reads back exactly; a whole number's digits read as the nearest double, as the cast does):
    // no text is made for it.
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Infinity and NaN go on to the text route, where Val finds no digits and gives 0.
        if (std::isfinite(d))
            return vbNumberText(d);
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        return vbNumberText(double(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return vbNumberText(double(value.toULongLong()));
    default:
        break;
    }
    return vbNumberText(Val(value.toString()));
}

} // namespace zel
