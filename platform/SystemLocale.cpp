#include "platform/SystemLocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zel::locale {

QLocale systemLocale()
{
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
}

QString shortDate(const QDate& date)
{
    const QLocale l = systemLocale();
    return l.toString(date, l.dateFormat(QLocale::ShortFormat));
}

QString generalDate(const QDateTime& dateTime)
{
    // The locale's own time pattern names a day period ("B") that this Qt cannot write, so the
    // general form is spelled here: the short date, the morning or afternoon mark, hh:mm:ss.
    const QLocale l = systemLocale();
    if (dateTime.time() == QTime(0, 0))
        return shortDate(dateTime.date());
    return l.toString(dateTime, l.dateFormat(QLocale::ShortFormat) + QStringLiteral(" AP hh:mm:ss"));
}

bool installUiLanguage()
{
    QLocale::setDefault(systemLocale());
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* qt = new QTranslator(app);
    if (!qt->load(systemLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

} // namespace zel::locale
