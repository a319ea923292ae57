#pragma once
// ANSI (CP950) text files with CR LF line ends. Paths are given in the system's stored form
// (Windows form allowed) and pass through nativePath(); reading resolves names without regard
// to case as Windows would. Failures throw zel::Error.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <memory>

namespace zel {

// The whole file, decoded.
QString readAnsiText(const QString& path);
// The file's lines: split at LF, a trailing CR of each line dropped, no empty last line for a
// file that ends with a line end.
QStringList readAnsiLines(const QString& path);
// Appends the text as it stands (no line end added) in one write, creating the file.
void appendAnsiText(const QString& path, const QString& text);
// Replaces the file with the text as it stands.
void writeAnsiText(const QString& path, const QString& text);

// Line-by-line reader for large files.
class AnsiLineReader
{
public:
    AnsiLineReader();
    ~AnsiLineReader();
    void open(const QString& path); // throws Error
    // The next line without its CR LF; false at the end of the file.
    bool readLine(QString& line);
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Line writer: every writeLine adds CR LF; the bytes are on disk after close().
class AnsiLineWriter
{
public:
    AnsiLineWriter();
    ~AnsiLineWriter();
    void open(const QString& path, bool append); // throws Error
    // Creates a new file (an existing one of that name throws Error, and is left alone) with
    // the given permissions (the umask applies).
    void create(const QString& path, QFileDevice::Permissions permissions); // throws Error
    void writeLine(const QString& line);         // throws Error
    // Several lines at once, each already ending with its CR LF (one conversion for all).
    void writeLines(const QString& lines);       // throws Error
    void close();                                // throws Error

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zel
