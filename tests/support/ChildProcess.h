#pragma once
// Code that ends its own process (a program's exit, std::exit) runs in a child process of its
// test program: the test starts the program anew with ZEL_TEST_CHILD naming an entry point that
// the program registered, and reads the child's exit code. The child runs like the programs do:
// the application object exists, the entry point's result is the process's exit code, and it
// gets no folders of its own (the parent makes and removes whatever the child uses, since a
// child that ends through std::exit removes nothing).
#include <QProcessEnvironment>
#include <QString>

namespace zel::test {

using ChildEntry = int (*)();

// Registers an entry point under a name; for the macro below.
bool registerChildEntry(const char* name, ChildEntry entry);
// The entry point that ZEL_TEST_CHILD names in this process, or null.
ChildEntry childEntryOfThisProcess();

struct ChildResult
{
    int exitCode = -1;    // the process's exit code; -1 when it did not start or end in time
    bool crashed = false; // ended by a signal (a crash)
    QString output;       // its standard output and error
};

// Runs this test program as a child that calls the entry point `name`, with the environment
// additions (QT_QPA_PLATFORM=offscreen unless given), for at most timeoutMs.
ChildResult runChild(const char* name, const QProcessEnvironment& additions, int timeoutMs = 60000);

} // namespace zel::test

// Defines an entry point of this test program's child processes: ZEL_TEST_CHILD_ENTRY(Name) { ...; return
// code; }
#define ZEL_TEST_CHILD_ENTRY(name)                                                                           \
    static int name##_childEntry();                                                                          \
    [[maybe_unused]] static const bool name##_childRegistered =                                              \
        ::zel::test::registerChildEntry(#name, &name##_childEntry);                                          \
    static int name##_childEntry()
