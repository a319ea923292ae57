// Speed of the CP950 line reader and writer on a large store file (run by hand):
//   bench_textfile [lines]   (default 1,000,000)
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    // ASCII and Chinese are mixed because CP950 stores them in one and two bytes, so both paths of
    // the conversion are exercised.
    const QString sample = QStringLiteral("S001,2024/03/01,台北總店（中山）,A1234567,12,345.60,交易資料");

    QElapsedTimer t;
    t.start();
    zel::AnsiLineWriter writer;
    writer.open(path, false);
    for (int i = 0; i < lines; ++i)
        writer.writeLine(sample);
    // Closing belongs to the measured time, as text still held in a buffer is written at the
    // latest here.
    writer.close();
    const qint64 writeMs = t.elapsed();

    t.restart();
    zel::AnsiLineReader reader;
    reader.open(path);
    QString line;
    qint64 n = 0, chars = 0;
    // Adding up the lengths uses each decoded line; the line count decides the exit code.
    while (reader.readLine(line)) {
        ++n;
        chars += line.size();
    }
    const qint64 readMs = t.elapsed();
    // At least 1 ms is assumed, so a very small run doesn't divide by zero.
    std::printf("%d lines: write %lld ms (%.0f lines/s), read %lld ms (%.0f lines/s), %lld lines, %lld chars\n", lines,
                writeMs, lines * 1000.0 / std::max<qint64>(1, writeMs), readMs,
                n * 1000.0 / std::max<qint64>(1, readMs), n, chars);
    return n == lines ? 0 : 1;
}
