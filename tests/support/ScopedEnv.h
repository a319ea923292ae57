#pragma once
// An environment variable set for one test (a drive or share mapping, say) and put back as it
// was when the object goes.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zel::test {

class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
};

} // namespace zel::test
