#include "foundation/basMask.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace zel {

namespace {

const QString kMask = QStringLiteral("***");

struct Span
{
    qsizetype begin;
    qsizetype end; // one past the last character
};

bool isSecretColumn(QString name)
{
    name = name.trimmed();
    // A qualified name ("QZ_USER.UserPwd") counts by its last part; brackets and quotes around
    // a name are no part of it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    static const QString kWrap = QStringLiteral("[]\"`");
    while (!name.isEmpty() && kWrap.contains(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && kWrap.contains(name.back()))
        name.chop(1);
    return name.compare(QLatin1String("UserPwd"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("DBPWD"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("SuperUserPWD"), Qt::CaseInsensitive) == 0;
}

// The end of a quoted part that starts at `pos` with `open`: one past its closing mark (a
// doubled mark inside stands for the mark itself), or the end of the text when it never closes.
qsizetype quotedEnd(const QString& s, qsizetype pos, QChar open)
{
    const QChar close = open == QLatin1Char('{') ? QLatin1Char('}') : open;
    qsizetype i = pos + 1;
    while (i < s.size()) {
        if (s.at(i) == close) {
            if (i + 1 < s.size() && s.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('{');
}

// The part of a value that is replaced: inside its quotes or braces, or the whole bare value.
Span maskedPart(const QString& s, Span value)
{
    if (value.end - value.begin >= 2 && isQuote(s.at(value.begin))) {
        const qsizetype close = quotedEnd(s, value.begin, s.at(value.begin));
        if (close <= value.end && close - value.begin >= 2)
            return Span{value.begin + 1, close - 1};
        return Span{value.begin + 1, value.end};
    }
    return value;
}

// The values of the columns named secret in "INSERT INTO t (columns) VALUES (values)".
void collectInsertValues(const QString& s, QList<Span>& out)
{
    static const QRegularExpression kInsert(
        QStringLiteral("\\bINSERT\\s+INTO\\s+[^\\s(]+\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    auto it = kInsert.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringList columns = m.captured(1).split(QLatin1Char(','));
        QList<bool> secret;
        bool any = false;
        for (const QString& c : columns) {
            secret.append(isSecretColumn(c));
            any = any || secret.back();
        }
        if (!any)
            continue;
        qsizetype i = m.capturedEnd(0);
        int index = 0;
        bool done = false;
        while (!done && i <= s.size()) {
            qsizetype start = i;
            int depth = 0;
            while (i < s.size()) {
                const QChar c = s.at(i);
                if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                    i = quotedEnd(s, i, c);
                    continue;
                }
                if (c == QLatin1Char('('))
                    ++depth;
                else if (c == QLatin1Char(')')) {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c == QLatin1Char(',') && depth == 0)
                    break;
                ++i;
            }
            qsizetype end = i;
            while (start < end && s.at(start).isSpace())
                ++start;
            while (end > start && s.at(end - 1).isSpace())
                --end;
            if (index < secret.size() && secret.at(index) && end > start) {
                const Span part = maskedPart(s, Span{start, end});
                if (part.end > part.begin &&
                    s.mid(start, end - start).compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
                    out.append(part);
            }
            ++index;
            if (i >= s.size() || s.at(i) == QLatin1Char(')'))
                done = true;
            else
                ++i; // the comma
        }
    }
}

// The values given to password attributes and columns: "PWD=...", "Password = '...'",
// "UserPwd <> '...'" and the like.
void collectAssignedValues(const QString& s, QList<Span>& out)
{
    static const QRegularExpression kKey(
        QStringLiteral(
            "(?<![A-Za-z0-9_])(Jet OLEDB:(?:New )?Database Password|SuperUserPWD|UserPwd|DBPWD|PWD|"
            "Password)[\\]\"`]?[ \\t]*(=|<>|!=)[ \\t]*"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = kKey.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString key = m.captured(1);
        const bool column = key.compare(QLatin1String("UserPwd"), Qt::CaseInsensitive) == 0 ||
                            key.compare(QLatin1String("DBPWD"), Qt::CaseInsensitive) == 0 ||
                            key.compare(QLatin1String("SuperUserPWD"), Qt::CaseInsensitive) == 0;
        const qsizetype start = m.capturedEnd(0);
        if (start >= s.size())
            continue;
        const QChar first = s.at(start);
        if (isQuote(first)) {
            const qsizetype close = quotedEnd(s, start, first);
            const bool closed = close - start >= 2 &&
                                s.at(close - 1) == (first == QLatin1Char('{') ? QLatin1Char('}') : first);
            const Span part{start + 1, closed ? close - 1 : close};
            if (part.end > part.begin)
                out.append(part);
            continue;
        }
        // A bare value ends at ";" or the line's end, or at an apostrophe that closes the SQL
        // literal holding the connection string; a bare column value also at a blank, "," or ")".
        qsizetype i = start;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                break;
            if (c == QLatin1Char('\'')) {
                const QChar next = i + 1 < s.size() ? s.at(i + 1) : QChar(QLatin1Char(' '));
                if (next == QLatin1Char('\'')) {
                    i += 2;
                    continue;
                }
                if (next.isSpace() || next == QLatin1Char(',') || next == QLatin1Char(')') ||
                    next == QLatin1Char(';'))
                    break;
            }
            if (column && (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(')')))
                break;
            ++i;
        }
        qsizetype end = i;
        while (end > start && s.at(end - 1).isSpace())
            --end;
        if (end > start &&
            !(column && s.mid(start, end - start).compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0))
            out.append(Span{start, end});
    }
}

} // namespace

QString maskSecrets(const QString& text)
{
    if (text.isEmpty())
        return text;
    QList<Span> spans;
    collectInsertValues(text, spans);
    collectAssignedValues(text, spans);
    if (spans.isEmpty())
        return text;
    // Overlapping spans merge; then they are replaced from the right so positions hold.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    QList<Span> merged;
    for (const Span& sp : spans) {
        if (!merged.isEmpty() && sp.begin < merged.back().end)
            merged.back().end = std::max(merged.back().end, sp.end);
        else
            merged.append(sp);
    }
    QString out = text;
    for (auto it = merged.crbegin(); it != merged.crend(); ++it)
        out.replace(it->begin, it->end - it->begin, kMask);
    return out;
}

} // namespace zel
