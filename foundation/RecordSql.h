#pragma once
// How the record writers render field values into statement text.
#include <QString>
#include <QVariant>

namespace zel {

// The leading number of a text, as the platform's Val() reads it: blanks before it skipped, an
// optional sign, digits with an optional decimal point, an optional exponent; reading stops at
// the first character that cannot continue the number; no number at all gives 0.
double Val(const QString& text);

// A number column's literal: the value taken as text and read by Val(), written bare with at
// most 15 significant digits. Empty gives 0; Null cannot be read and throws zel::Error 94
// ("Invalid use of Null"), which fails the writer.
QString SqlNumber(const QVariant& value);

} // namespace zel
