/*
 * Starts the running test program again as a child process and collects its exit code and output.
 * Entry points are registered by name in a map; runChild() passes a name in ZEL_TEST_CHILD, and
 * childEntryOfThisProcess() looks it up in the child.
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>

namespace zel::test {

namespace {
// The map is built on first use, because registrations run during static initialization, whose
// order across source files is not fixed.
QMap<QByteArray, ChildEntry>& entries()
{
    static QMap<QByteArray, ChildEntry> map;
    return map;
}
} // namespace

bool registerChildEntry(const char* name, ChildEntry entry)
{
    entries().insert(QByteArray(name), entry);
    return true;
}

ChildEntry childEntryOfThisProcess()
{
    const QByteArray name = qgetenv("ZEL_TEST_CHILD");
    return name.isEmpty() ? nullptr : entries().value(name, nullptr);
}

ChildResult runChild(const char* name, const QProcessEnvironment& additions, int timeoutMs)
{
    ChildResult r;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The additions come after the platform default, so they can override it, but before
    // ZEL_TEST_CHILD, so they cannot change the entry point.
    for (const QString& key : additions.keys())
        env.insert(key, additions.value(key));
    env.insert(QStringLiteral("ZEL_TEST_CHILD"), QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {});
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.output = QString::fromLocal8Bit(p.readAll()) + QStringLiteral("\n<did not end in time>");
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    // After a crash exitCode() has no valid value, so -1 is reported.
    r.exitCode = r.crashed ? -1 : p.exitCode();
    return r;
}

} // namespace zel::test
