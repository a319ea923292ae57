#pragma once
// A TCP relay on 127.0.0.1 between a program and a server (the database server of the tests), on
// a thread of its own, so that a test can cut the program's connections as a server restart or a
// network failure would: cut() closes every connection relayed so far, and while refusing new
// connections are closed as soon as they are accepted (the server is gone).
#include <QString>
#include <QtGlobal>
#include <memory>

namespace zel::test {

class TcpRelay
{
public:
    // Listens on a free port of 127.0.0.1 and relays to host:port. Check ok().
    TcpRelay(const QString& host, quint16 port);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    bool ok() const;
    quint16 port() const;
    // Closes every connection relayed so far; returns how many there were.
    int cut();
    // While on, a new connection is closed at once.
    void setRefusing(bool refusing);
    // Connections accepted since the relay started.
    int accepted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zel::test
