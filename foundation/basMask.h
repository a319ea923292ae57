#pragma once
// Keeps passwords out of logs and message boxes.
#include <QString>

namespace zel {

// The text with every password value replaced by "***": the values of the connection-string
// attributes PWD, Password and Jet OLEDB:(New )Database Password, and the values given to the
// columns UserPwd, DBPWD and SuperUserPWD in SQL text (assignments and comparisons such as
// "UserPwd = '...'", and the matching places of INSERT column and value lists). Empty values
// stay empty. The reporters and WriteLog pass everything they write through it.
QString maskSecrets(const QString& text);

} // namespace zel
