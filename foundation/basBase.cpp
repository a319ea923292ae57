/*
 * Provides the shared groundwork: start-up settings, log and error files, date reading and
 * display, text and path helpers, folders, and the start of other programs. InitGlobal fills the
 * global paths, date format and separator that the later routines read, so it has to run before
 * they are used. Dates of any origin pass through toDateValue, whose invalid result becomes an
 * empty text in the display routines. A routine that catches an error hands its name to a
 * reporter, which reads the exception still being handled through currentError, masks the text and
 * appends it to the error log, with or without a message box.
 */
#include "foundation/basBase.h"

#include "foundation/basMask.h"
#include "platform/AnsiCodec.h"
#include "platform/Error.h"
#include "platform/Profile.h"
#include "platform/SystemServices.h"
#include "platform/TextFile.h"
#include "platform/WinPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

namespace zel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kParam = QStringLiteral("PARAM");

// The platform's Val(): the number at the start of a text (blanks skipped, a sign and a decimal
// point allowed); 0 when the text does not begin with one.
double leadingNumber(const QString& text)
{
    // "12.5KB" gives 12.5, ".5" gives 0.5 and "abc" gives 0. An exponent is not part of the
    // pattern, so "1e3" gives 1.
    static const QRegularExpression kNumber(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = kNumber.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// Trims the log file when it is longer than maxKB × 1024 bytes; every failure is ignored.
void trimFile(const QString& file, const QVariant& maxKB)
{
    try {
        if (file.isEmpty())
            return;
        // The limit when no value is given. A text goes through leadingNumber, so that "500 KB"
        // counts as 500, where a plain conversion would give 0.
        double kb = 100;
        if (maxKB.isValid() && !maxKB.isNull()) {
            if (maxKB.typeId() == QMetaType::QString || maxKB.typeId() == QMetaType::QByteArray)
                kb = leadingNumber(maxKB.toString());
            else
                kb = maxKB.toDouble();
        }
        const QFileInfo info(resolvePath(file));
        // A file over the limit is removed whole, not shortened. With 1000, as InitGlobal passes,
        // the limit is 1,024,000 bytes, and a file of exactly that size stays.
        if (info.isFile() && double(info.size()) > kb * 1024.0)
            QFile::remove(info.filePath());
    } catch (...) {
    }
}

// The platform's names come with a buffer of 255 characters, cut at the first NUL.
QString fromNameBuffer(const QString& name)
{
    QString text = name;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.left(255);
}

// Lines 2 to 6 of an error-log entry.
QString errorMessage(const QString& procName, const CurrentError& err)
{
    // The procedure name is masked as well as the description, because loaders such as LoadFG put
    // their whole SQL statement into it.
    return QStringLiteral("處理程序: (") + maskSecrets(procName) + QStringLiteral(")") + kCrLf +
           QStringLiteral("執行錯誤, 代碼: ") + QString::number(err.number) + kCrLf +
           QStringLiteral("訊息: ") + kCrLf + QStringLiteral("     ") + maskSecrets(err.description) + kCrLf +
           kCrLf;
}

// Appends the time line and the message to the error log in one write; a failure loses the
// entry without a word.
void appendErrorEntry(const QString& message)
{
    try {
        // Before InitGlobal has set the path there is no log to write to, and the entry is
        // dropped.
        if (gErrFile.isEmpty())
            return;
        const QString timeLine = QStringLiteral("**記錄時間 - ") +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd, HH:mm:ss")) +
                                 QStringLiteral(" ");
        appendAnsiText(gErrFile, timeLine + kCrLf + message);
    } catch (...) {
    }
}

// Beep, entry, box and pointer reset; the result of the box (0 when it could not be shown).
int reportWithBox(const QString& procName)
{
    // Each step has its own try block, so a failing one does not stop the next and no exception
    // leaves the reporter, which itself runs inside callers' catch blocks.
    try {
        sys().beep();
    } catch (...) {
    }
    QString message;
    try {
        // The caller's catch block must still be active here. An exception from the beep has been
        // dealt with by now, so the current one is again the caller's.
        message = errorMessage(procName, currentError());
    } catch (...) {
    }
    // The entry is written before the box appears, so it does not depend on the box being shown or
    // answered.
    appendErrorEntry(message);
    int result = 0;
    try {
        QString title = gAppTitle;
        if (title.isEmpty())
            title = programName();
        result = sys().messageBox(message, vbOKOnly, MsgIcon::Exclamation, title);
    } catch (...) {
    }
    try {
        sys().resetPointer();
    } catch (...) {
    }
    return result;
}

} // namespace

// ---- settings and logs -------------------------------------------------------------------

void InitGlobal(const QString& iniName, const QString& dir)
{
    try {
        const QString program = programDir();
        // When the folder cannot be entered, the throw skips everything below: paths and settings
        // keep their earlier values and the catch reports error 76.
        if (!QDir::setCurrent(program))
            throw Error(QStringLiteral("Path not found: ") + program, 76);
        const QString ini = iniName.isEmpty() ? QStringLiteral("QZPARAM.INI") : iniName;
        const QString name = programName();
        const QString sep = QStringLiteral("\\");
        if (!dir.isEmpty()) {
            gIniFile = dir + sep + ini;
            gLogFile = dir + sep + name + QStringLiteral(".LOG");
            gErrFile = dir + sep + name + QStringLiteral(".ERR");
        } else {
            // With the application path C:\APP\BIN and a program named P, the log is
            // C:\APP\BIN\..\LOG\P.LOG, that is, in the folder LOG beside BIN.
            const QString app = AppPath();
            gIniFile = app + QStringLiteral("\\..\\DAT\\") + ini;
            gLogFile = app + QStringLiteral("\\..\\LOG\\") + name + QStringLiteral(".LOG");
            gErrFile = app + QStringLiteral("\\..\\LOG\\") + name + QStringLiteral(".ERR");
        }
        // This has to follow the assignments above: both routines work on the global paths and do
        // nothing while these are empty.
        TrimLogFile(1000);
        TrimErrFile(1000);

        // ReadINI gives an empty text on failure. The date format, separator and user ID then get
        // a fallback, while the customer, the corporation and the logo file stay empty.
        gCustName = ReadINI(gIniFile, kParam, QStringLiteral("CustName"));
        gCorpName = ReadINI(gIniFile, kParam, QStringLiteral("CorpName"));
        gDateFmt = ReadINI(gIniFile, kParam, QStringLiteral("Calendar"));
        if (gDateFmt.isEmpty())
            gDateFmt = QStringLiteral("YYYY/MM/DD");
        gDateSep = ReadINI(gIniFile, kParam, QStringLiteral("DateSep"));
        if (gDateSep.isEmpty())
            gDateSep = QStringLiteral("/");
        gLogoFile = ReadINI(gIniFile, kParam, QStringLiteral("LogoFile"));
        gUserID = ReadINI(gIniFile, kParam, QStringLiteral("DefUserID"));
        // A user ID from the settings is taken at its full length; the cut to 20 characters
        // applies to the Windows user name that replaces an empty one.
        if (gUserID.isEmpty())
            gUserID = GetWinUser().left(20);

        gLoginWS = GetPCName();
        gDateQuote = QStringLiteral("'");
    } catch (...) {
        ErrorReport(QStringLiteral("InitGlobal"));
    }
}

QString ReadINI(const QString& filePath, const QString& section, const QString& key)
{
    try {
        if (filePath.isEmpty())
            return QString();
        return profile::getString(section, key, QString(), filePath);
    } catch (...) {
        // To the caller a failed read looks like an empty entry, which lets InitGlobal go on with
        // its defaults.
        return QString();
    }
}

void WriteINI(const QString& filePath, const QString& section, const QString& key, const QString& value)
{
    // A failed write is dropped, and the caller gets no sign of it.
    try {
        profile::writeString(section, key, value, filePath);
    } catch (...) {
    }
}

void WriteLog(const QString& text, const QString& logFile)
{
    try {
        const QString file = logFile.isEmpty() ? gLogFile : logFile;
        if (file.isEmpty())
            return;
        // The text is masked before it reaches the file, so callers can pass statements and
        // messages as they have them.
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral(" => ") + maskSecrets(text) + kCrLf;
        appendAnsiText(file, line);
    } catch (...) {
        // ErrorLog is used here, not ErrorReport, so that a log that cannot be written does not
        // put up a message box for each line.
        ErrorLog(QStringLiteral("WriteLog"));
    }
}

void WriteTEXT(const QString& text, const QString& filePath)
{
    try {
        // The text goes out as given, with nothing but a line end added: what the caller passes is
        // what the file receives.
        appendAnsiText(filePath, text + kCrLf);
    } catch (...) {
        ErrorReport(QStringLiteral("WriteTEXT"));
    }
}

void TrimLogFile(const QVariant& maxKB)
{
    trimFile(gLogFile, maxKB);
}

void TrimErrFile(const QVariant& maxKB)
{
    trimFile(gErrFile, maxKB);
}

QString GetPCName()
{
    try {
        return fromNameBuffer(sys().computerName());
    } catch (...) {
        return QString();
    }
}

QString GetWinUser()
{
    try {
        return fromNameBuffer(sys().userName());
    } catch (...) {
        return QString();
    }
}

// ---- the error reporters -------------------------------------------------------------------

CurrentError currentError()
{
    CurrentError err;
    const std::exception_ptr current = std::current_exception();
    // Outside a catch block there is nothing to read, and the result keeps the initial values of
    // CurrentError.
    if (!current)
        return err;
    try {
        // Throwing the exception again is the way to sort it by type. Error brings its own number;
        // other exceptions get -1.
        std::rethrow_exception(current);
    } catch (const Error& e) {
        err.number = e.number();
        err.description = e.description();
    } catch (const std::exception& e) {
        err.number = -1;
        err.description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        err.number = -1;
        err.description = QStringLiteral("Unknown error");
    }
    return err;
}

void ErrorReport(const QString& procName)
{
    reportWithBox(procName);
}

int ErrorBox(const QString& procName)
{
    return reportWithBox(procName);
}

void ErrorLog(const QString& procName)
{
    QString message;
    // Writes the same entry as the reporters with a box, but without beep, box or pointer reset.
    // When the text cannot be built, nothing is written.
    try {
        message = errorMessage(procName, currentError());
    } catch (...) {
        return;
    }
    appendErrorEntry(message);
}

// ---- dates ---------------------------------------------------------------------------------

namespace {

// A date text read as toDateValue() reads one.
QDateTime textDateValue(const QString& text);

} // namespace

QDateTime toDateValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QDateTime();
    // A QDate becomes midnight of its day and a QDateTime passes unchanged. Types other than these
    // and texts, numbers included, give an invalid result, which callers test with isValid().
    switch (value.typeId()) {
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QString:
    case QMetaType::QByteArray:
        break;
    default:
        return QDateTime();
    }
    const QString text = value.toString().trimmed();
    // The same text comes many times in a row (a day's date on each of its rows): the last one
    // read is kept with its value, while the time zone that local times follow stays the same.
    thread_local QString lastText;
    // The three values belong together and exist once per thread, so they need no lock.
    thread_local std::string lastZone;
    thread_local QDateTime lastValue;
    const char* zone = std::getenv("TZ");
    // An unset TZ is held as "\x01", which keeps it apart from a TZ that is set but empty.
    const std::string_view zoneNow = zone ? std::string_view(zone) : std::string_view("\x01");
    if (!lastText.isNull() && text == lastText && zoneNow == lastZone)
        return lastValue;
    // An invalid result is kept as well, so a repeated unreadable text is not parsed again.
    lastValue = textDateValue(text);
    lastText = text;
    lastZone = std::string(zoneNow);
    return lastValue;
}

namespace {

QDateTime textDateValue(const QString& text)
{
    // The form the system writes itself, "yyyy/MM/dd" with or without " HH:mm:ss", read without
    // the pattern below (which reads it alike).
    if (text.size() == 10 || text.size() == 19) {
        // Gives -1 as soon as a character is not one of 0 to 9, so one test for >= 0 covers both
        // the form and the value of a group.
        const auto digits = [&text](qsizetype from, qsizetype count) {
            int n = 0;
            for (qsizetype i = from; i < from + count; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        // In "2024/03/15 08:30:00" the date groups begin at 0, 5 and 8 and the time groups at 11,
        // 14 and 17; the separators between them are tested on their own.
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        // A text of the right length but another shape, such as "2024-03-15", fails here and goes
        // on to the pattern.
        if (year >= 0 && month >= 0 && day >= 0 && text.at(4) == u'/' && text.at(7) == u'/') {
            if (text.size() == 10) {
                // "2024/02/30" has the right form but is no date: it is refused here at once, as
                // the pattern's branch would refuse it.
                const QDate date(year, month, day);
                return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
            }
            const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
            if (text.at(10) == u' ' && text.at(13) == u':' && text.at(16) == u':' && hour >= 0 && minute >= 0 &&
                second >= 0) {
                const QDate date(year, month, day);
                if (!date.isValid())
                    return QDateTime();
                const QTime time(hour, minute, second);
                return time.isValid() ? QDateTime(date, time) : QDateTime();
            }
        }
    }
    // Year, month and day in that order, joined by "/", "-" or "."; a time may follow.
    static const QRegularExpression kDate(QStringLiteral(
        "^(\\d{1,4})([/"
        ".\\-])(\\d{1,2})\\2(\\d{1,2})(?:(?:\\s+|T)(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d+)?)?)?$"));
    // The second separator must repeat the first: "2024/3/5" is read, "2024/3-5" is not. A
    // fraction of a second is accepted and dropped, so 08:30:15.250 becomes 08:30:15.
    const QRegularExpressionMatch m = kDate.match(text);
    if (!m.hasMatch())
        return QDateTime();
    int year = m.captured(1).toInt();
    // The number of digits decides, not the value: "29" becomes 2029 and "30" becomes 1930, while
    // "0029" stays the year 29. "113" stays 113 too, so an era year has to be converted before it
    // gets here.
    if (m.capturedLength(1) <= 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (m.capturedLength(5) > 0) {
        // Missing seconds are an empty capture, which toInt() reads as 0: "08:30" gives 08:30:00.
        // An impossible time such as 25:00 makes the whole text invalid and does not fall back to
        // midnight.
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

QString twoDigits(int n)
{
    // Two is the least width, not a limit: 5 gives "05" and 113 stays "113", which eraYear needs.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The era year of the Republic of China, at least two digits.
QString eraYear(int year)
{
    // 2024 gives "113", 2008 gives "97", 1911 gives "00" and 1910 gives "-01".
    const int era = year - 1911;
    return era < 0 ? QStringLiteral("-") + twoDigits(-era) : twoDigits(era);
}

// The platform's Format() of a date with a date pattern: yyyy, yy, m/mm (minutes after an
// hour), d/dd, h/hh, n/nn, s/ss, letters of any case; text in double quotes and a character
// after "\" stand as written, as does every other character.
QString formatDate(const QDateTime& value, const QString& pattern)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Set by an hour and cleared by the next m, n or s group. In "yyyy/mm/dd hh:mm" the first mm
    // is therefore the month and the second the minute; separators in between leave it as it is.
    bool afterHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        // Counts how often the letter repeats from position i on, whatever its case. It does not
        // move i; each branch does that after using the length.
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            // Without a closing quote the rest of the pattern is taken as literal text, and i then
            // lies past the end, which stops the loop.
            const qsizetype close = pattern.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A "\" at the very end has nothing to protect and is written out itself by the last
        // branch.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out += pattern.at(i + 1);
            i += 2;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const qsizetype n = run(lc);
            // For 2024, one or two letters give "24", three or more give "2024".
            out += n >= 3 ? QString::number(d.year()) : twoDigits(d.year() % 100);
            i += n;
        } else if (lc == QLatin1Char('m')) {
            const qsizetype n = run(lc);
            const int v = afterHour ? t.minute() : d.month();
            out += n >= 2 ? twoDigits(v) : QString::number(v);
            afterHour = false;
            i += n;
        } else if (lc == QLatin1Char('d')) {
            const qsizetype n = run(lc);
            out += n >= 2 ? twoDigits(d.day()) : QString::number(d.day());
            i += n;
        } else if (lc == QLatin1Char('h')) {
            const qsizetype n = run(lc);
            out += n >= 2 ? twoDigits(t.hour()) : QString::number(t.hour());
            afterHour = true;
            i += n;
        } else if (lc == QLatin1Char('n') || lc == QLatin1Char('s')) {
            const qsizetype n = run(lc);
            // Unlike m, the letter n means minutes wherever it stands in the pattern.
            const int v = lc == QLatin1Char('n') ? t.minute() : t.second();
            out += n >= 2 ? twoDigits(v) : QString::number(v);
            afterHour = false;
            i += n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool isValidDateText(const QString& text)
{
    return toDateValue(text).isValid();
}

} // namespace

QString DBDateDisp(const QVariant& dateValue, const QString& fmt)
{
    try {
        const QDateTime value = toDateValue(dateValue);
        // Null, unreadable and unsupported values end here as an empty text, which gives LoadFG
        // its empty cell.
        if (!value.isValid())
            return QString();
        const QDate d = value.date();
        // A given format replaces the global one for this call. The fixed formats below match in
        // upper case: "yyyy/mm/dd" goes to formatDate instead and keeps its own slashes, not
        // gDateSep.
        const QString format = fmt.isEmpty() ? gDateFmt : fmt;
        const QString& sep = gDateSep;
        const QString mm = twoDigits(d.month());
        const QString dd = twoDigits(d.day());
        // With "-" as separator, 5 March 2024 gives "2024-03-05" here, "113-03-05" for CC/MM/DD
        // and "1130305" for CCMMDD.
        if (format == QLatin1String("YYYY/MM/DD"))
            return QString::number(d.year()) + sep + mm + sep + dd;
        if (format == QLatin1String("YY/MM/DD"))
            return twoDigits(d.year() % 100) + sep + mm + sep + dd;
        if (format == QLatin1String("CC/MM/DD"))
            return eraYear(d.year()) + sep + mm + sep + dd;
        if (format == QLatin1String("CCMMDD"))
            return eraYear(d.year()) + mm + dd;
        if (format == QLatin1String("YYMMDD"))
            return twoDigits(d.year() % 100) + mm + dd;
        // This format keeps its "/" whatever gDateSep holds.
        if (format == QLatin1String("YYYY/MM"))
            return QString::number(d.year()) + QStringLiteral("/") + mm;
        // Any other format is a pattern of the platform's date formatting; the date alone.
        return formatDate(QDateTime(d, QTime(0, 0)), format);
    } catch (...) {
        ErrorReport(QStringLiteral("DBDateDisp"));
        return QString();
    }
}

QString DBDateSave(const QString& dateText)
{
    try {
        const QString text = dateText.trimmed();
        QString result;
        if (gDateFmt == QLatin1String("CC/MM/DD")) {
            // Two-digit era years come as 8 characters (97/12/25), three-digit ones as 9
            // (107/12/25).
            const qsizetype n = dateText.size();
            if (n != 8 && n != 9)
                return QString();
            // The length tells how many digits the year has. "107/12/25" takes 107 + 1911 = 2018,
            // then the two characters from position 4 and the last two: "2018/12/25".
            const int digits = n == 8 ? 2 : 3;
            const int year = int(leadingNumber(text.left(digits))) + 1911;
            result = QString::number(year) + QStringLiteral("/") + text.mid(digits + 1, 2) +
                     QStringLiteral("/") + text.right(2);
        } else if (gDateFmt == QLatin1String("YYYY/MM/DD")) {
            if (dateText.size() != 10)
                return QString();
            // The text is checked below but not rewritten: "2024-03-15" is a valid date and comes
            // back with its dashes.
            result = text;
        } else {
            // The remaining formats are taken to begin with a two-digit year of this century:
            // "24/03/15" becomes "2024/03/15".
            result = QStringLiteral("20") + text;
        }
        // The parts were joined without a check, so the date is tested here: "107/02/30" became
        // "2018/02/30", which does not exist, and gives an empty text.
        return isValidDateText(result) ? result : QString();
    } catch (...) {
        ErrorReport(QStringLiteral("DBDateSave"));
        return QString();
    }
}

QString dateAddSep(const QString& text)
{
    try {
        // An empty separator is in no text: the digits are joined with nothing.
        const QString& sep = gDateSep;
        if (!sep.isEmpty() && text.contains(sep))
            return text;
        // The length alone picks the split: "240315" gives "24/03/15", "1130315" gives "113/03/15"
        // and "20240315" gives "2024/03/15". Whether the parts are digits or form a real date is
        // left to the caller.
        switch (text.size()) {
        case 6: // YYMMDD
            return text.left(2) + sep + text.mid(2, 2) + sep + text.mid(4, 2);
        case 7: // CCCMMDD, a three-digit era year
            return text.left(3) + sep + text.mid(3, 2) + sep + text.mid(5, 2);
        case 8: // YYYYMMDD
            return text.left(4) + sep + text.mid(4, 2) + sep + text.mid(6, 2);
        default:
            return QString();
        }
    } catch (...) {
        ErrorReport(QStringLiteral("dateAddSep"));
        return QString();
    }
}

QString CWeekDay(const QVariant& dateValue)
{
    try {
        const QDateTime value = toDateValue(dateValue);
        if (!value.isValid())
            return QString();
        static const QString kDays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                        QStringLiteral("日")};
        // Qt counts Monday as 1 and Sunday as 7, so the table begins with Monday and the index is
        // one less.
        return kDays[value.date().dayOfWeek() - 1];
    } catch (...) {
        ErrorLog(QStringLiteral("basBase_CWeekDay"));
        return QString();
    }
}

// ---- text and paths ------------------------------------------------------------------------

QString StrFixB(const QVariant& text, int width)
{
    if (width < 0)
        return QString();
    // Built first so that a null value and a failed conversion both return a column of full width.
    const QString spaces(width, QLatin1Char(' '));
    try {
        if (!text.isValid() || text.isNull())
            return spaces;
        const QString s = text.toString();
        // The width counts bytes of the ANSI encoding, not characters: two double-byte characters
        // and "A" take 5.
        const QByteArray bytes = ansi::encode(s);
        const int n = int(bytes.size());
        if (n > width) {
            // A cut never halves a double-byte character: the character goes, and a blank
            // takes its byte so that the column keeps its width.
            const int cut = ansi::cutPoint(bytes, width);
            // With width 5 and three double-byte characters (6 bytes), the cut falls at 4: two
            // characters remain and one blank fills the fifth byte.
            return ansi::decode(bytes.left(cut)) + QString(width - cut, QLatin1Char(' '));
        }
        return s + QString(width - n, QLatin1Char(' '));
    } catch (...) {
        return spaces;
    }
}

namespace {
qsizetype lastSeparator(const QString& path)
{
    // A separator that does not occur gives -1, so the larger index is the last one of either
    // kind, and -1 means neither is there.
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}
} // namespace

QString GetPath(const QString& path)
{
    try {
        // The separator is not part of the result: "C:\a.txt" gives "C:". A bare file name gives
        // an empty text, on which ShellOpen falls back to AppPath().
        const qsizetype i = lastSeparator(path);
        return i < 0 ? QString() : path.left(i);
    } catch (...) {
        ErrorReport(QStringLiteral("GetPath"));
        return QString();
    }
}

QString GetFileName(const QString& path)
{
    try {
        // A path that ends in a separator gives an empty name.
        const qsizetype i = lastSeparator(path);
        return i < 0 ? path : path.mid(i + 1);
    } catch (...) {
        ErrorReport(QStringLiteral("GetFileName"));
        return QString();
    }
}

QString GetFileNameNoExt(const QString& name)
{
    try {
        // The last dot counts, so "a.b.txt" gives "a.b". It is looked for in the whole text, so
        // pass a bare file name: a dot in a folder name would be taken as well.
        const qsizetype i = name.lastIndexOf(QLatin1Char('.'));
        return i < 0 ? name : name.left(i);
    } catch (...) {
        ErrorReport(QStringLiteral("GetFileNameNoExt"));
        return QString();
    }
}

QString AddSep(const QString& text, const QString& sep)
{
    // Empty stays empty; with "\" added, an absent path would turn into the root.
    if (text.isEmpty())
        return text;
    // One character is compared, so the check for an existing separator works for a sep of one
    // character.
    if (text.right(1) == sep)
        return text;
    return text + sep;
}

QString AppPath()
{
    return gAppPath.isEmpty() ? programDir() : gAppPath;
}

// ---- files and folders ---------------------------------------------------------------------

bool DirExists(const QString& path)
{
    try {
        if (path.isEmpty())
            return false;
        return QFileInfo(resolvePath(path)).isDir();
    } catch (...) {
        return false;
    }
}

bool FileExists(const QString& path)
{
    try {
        if (path.isEmpty())
            return false;
        const QFileInfo info(resolvePath(path));
        return info.exists() && !info.isDir();
    } catch (...) {
        return false;
    }
}

void MakeDirs(const QString& path)
{
    // The loop runs one step past the last character so that the last folder is made without a
    // separator after it. "C:\A\B" gives the parts "C:", which is skipped, then "C:\A" and
    // "C:\A\B", each parent before its child.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != QLatin1Char('\\') && path.at(i) != QLatin1Char('/'))
            continue;
        const QString part = path.left(i);
        if (part.isEmpty() || part.endsWith(QLatin1Char(':')))
            continue;
        const QString native = resolvePath(part);
        // A link whose target is absent does not count as existing, yet mkdir would fail on its
        // name; the second test lets it pass.
        if (QFileInfo::exists(native) || QFileInfo(native).isSymLink())
            continue;
        // The error goes to the caller, unlike in most routines here, and folders made before it
        // stay.
        if (!QDir().mkdir(native))
            throw Error(QStringLiteral("Path/File access error: ") + part, 75);
    }
}

namespace {
template <typename Box, typename Setter> void loadInto(const QString& filePath, Box* box, Setter set)
{
    try {
        // The file is read before the box is looked at, so an unreadable file is reported even
        // when there is no box.
        const QString text = readAnsiText(filePath);
        if (box)
            set(box, text);
    } catch (...) {
        ErrorReport(QStringLiteral("TxtLoadFile"));
    }
}
} // namespace

void TxtLoadFile(const QString& filePath, QLineEdit* box)
{
    loadInto(filePath, box, [](QLineEdit* b, const QString& t) { b->setText(t); });
}

void TxtLoadFile(const QString& filePath, QTextEdit* box)
{
    // Plain text is set on purpose: QTextEdit's setText() would show a file that looks like HTML
    // as formatted text.
    loadInto(filePath, box, [](QTextEdit* b, const QString& t) { b->setPlainText(t); });
}

void TxtLoadFile(const QString& filePath, QPlainTextEdit* box)
{
    loadInto(filePath, box, [](QPlainTextEdit* b, const QString& t) { b->setPlainText(t); });
}

// ---- programs and waiting ------------------------------------------------------------------

namespace {

// A show code of the platform: the given value, `missing` when none is given, 6 (minimised)
// outside 0 to 6.
int showCode(const QVariant& value, int missing)
{
    if (!value.isValid() || value.isNull())
        return missing;
    bool ok = false;
    // With "missing" as 1, no value gives 1, 3 stays 3, and both 9 and a text that is no number
    // give 6.
    const int v = value.toInt(&ok);
    if (!ok || v < 0 || v > 6)
        return 6;
    return v;
}

// The system error number of a failed start, as the platform gives it.
long startErrorNumber(const QString& error)
{
    // The number is derived from the wording of the error text, so a change of wording in the
    // service that starts programs has to be followed here. Texts that match nothing give 31.
    if (error.startsWith(QLatin1String("Path not found")))
        return 3; // ERROR_PATH_NOT_FOUND
    if (error.startsWith(QLatin1String("File not found")) || error.startsWith(QLatin1String("No program")))
        return 2; // ERROR_FILE_NOT_FOUND
    if (error.contains(QLatin1String("Permission denied")))
        return 5; // ERROR_ACCESS_DENIED
    if (error.contains(QLatin1String("Exec format")))
        return 193; // ERROR_BAD_EXE_FORMAT
    return 31;      // ERROR_GEN_FAILURE
}

} // namespace

int ShellOpen(const QString& filePath, const QVariant& showCmd, const QString& params)
{
    QString workDir = GetPath(filePath);
    if (workDir.isEmpty())
        workDir = AppPath();
    const bool given = showCmd.isValid() && !showCmd.isNull();
    const int show = showCode(showCmd, 1);
    // The parameters count only together with a given showCmd; without one an empty text is passed
    // in their place.
    return sys().shellOpen(filePath, given ? params : QString(), workDir, show);
}

long ShellWait(const QString& commandLine, const QVariant& windowStyle)
{
    const int style = showCode(windowStyle, 6);
    QString error;
    const ProcessHandlePtr process = sys().startProcess(commandLine, QString(), style, &error);
    // A failed start is told apart from an exit code by its large negative value: file not found
    // gives -2147221504 + 2 = -2147221502.
    if (!process)
        return -2147221504L + startErrorNumber(error);
    bool running = true;
    do {
        running = process->isRunning();
        // Pending events are handled during the wait so that the windows stay alive. Other
        // handlers can therefore run before this call returns, and callers must expect that.
        sys().processEvents();
        // The pause keeps the loop from using up the processor; the end of the process is noticed
        // up to about 100 ms late.
        QThread::msleep(100);
    } while (running);
    return process->exitCode();
}

void WaitSec(float seconds)
{
    // The fraction of a millisecond is dropped; the services sleep (or, in tests, record) it.
    const double ms = std::min(double(seconds) * 1000.0, double(std::numeric_limits<int>::max()));
    // Zero, negative times and those below one millisecond do not pause. The cap above keeps the
    // cast within int: 3,000,000 seconds become 2147483647 ms.
    if (ms >= 1.0)
        sys().pause(static_cast<int>(ms));
}

} // namespace zel
