/*
 * Relays TCP connections with one worker thread, which polls a wake pipe, the listener and both
 * ends of each pair. Once started, only that thread touches the pair list, so the list needs no
 * lock. Callers reach the worker through atomics, the cut counters under the mutex, and a byte in
 * the wake pipe. A cut is a numbered request that the caller waits on until the worker reports it
 * done. Shutdown sets the stop flag, wakes the worker and joins it before the polled descriptors
 * are closed.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zel::test {

namespace {

// Both ends of one relayed connection, with the bytes read from one end and not yet written to
// the other.
struct Pair
{
    int client = -1, server = -1;
    std::vector<char> toServer, toClient;
};

// Resetting to -1 makes a second call harmless; the old number may by then belong to another open
// descriptor.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

struct TcpRelay::Impl
{
    int listener = -1;
    int wake[2] = {-1, -1};
    quint16 port = 0;
    sockaddr_in upstream{};
    std::atomic<bool> stop{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> acceptedCount{0};
    std::mutex mutex;
    // Guarded by mutex. cutRequests numbers the calls of cut(), cutDone is the newest number
    // served, lastCut the pairs closed in that pass.
    int cutRequests = 0, cutDone = 0, lastCut = 0;
    std::vector<Pair> pairs;
    std::thread thread;

    // Ends the worker's poll early. The result can be ignored: the loop checks its flags after
    // each 200 ms timeout too.
    void signal()
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
    }

    void acceptOne()
    {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        // Counted before the checks below, so refused connections and those whose upstream connect
        // fails are included.
        ++acceptedCount;
        if (refusing) {
            ::close(c);
            return;
        }
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&upstream), sizeof upstream) != 0) {
            if (s >= 0)
                ::close(s);
            ::close(c);
            return;
        }
        pairs.push_back(Pair{c, s, {}, {}});
    }

    // Moves what one end sent to the other; false when the connection ended.
    static bool pump(int from, int to, std::vector<char>& pending)
    {
        char buf[65536];
        const ssize_t n = ::read(from, buf, sizeof buf);
        // 0 means the sender closed its side; either way the caller drops the whole pair, both
        // directions.
        if (n <= 0)
            return false;
        pending.insert(pending.end(), buf, buf + n);
        // A write may take only part of the bytes, so repeat until pending is empty.
        while (!pending.empty()) {
            const ssize_t w = ::write(to, pending.data(), pending.size());
            if (w <= 0)
                return false;
            pending.erase(pending.begin(), pending.begin() + w);
        }
        return true;
    }

    void run()
    {
        while (!stop) {
            std::vector<pollfd> fds;
            // The order is fixed: wake pipe, listener, then pair i at 2 + 2i (client) and 3 + 2i
            // (server). The index arithmetic below relies on it.
            fds.push_back({wake[0], POLLIN, 0});
            fds.push_back({listener, POLLIN, 0});
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR)
                break;
            if (fds[0].revents & POLLIN) {
                char buf[64];
                [[maybe_unused]] const ssize_t n = ::read(wake[0], buf, sizeof buf);
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // One pass serves all requests made so far: with cutRequests 3 and cutDone 1, both
                // waiting callers are released.
                if (cutRequests != cutDone) {
                    lastCut = int(pairs.size());
                    for (Pair& p : pairs) {
                        closeFd(p.client);
                        closeFd(p.server);
                    }
                    pairs.clear();
                    cutDone = cutRequests;
                    // The poll results now refer to closed descriptors, so start over with a fresh
                    // set.
                    continue;
                }
            }
            if (fds[1].revents & POLLIN)
                acceptOne();
            std::vector<Pair> alive;
            // acceptOne() may have added a pair that was not polled. With 4 entries, i = 0 passes
            // (3 < 4) and i = 1 stops (5 < 4 fails).
            for (size_t i = 0; i < pairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
                Pair& p = pairs[i];
                bool up = true;
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                    up = pump(p.client, p.server, p.toServer);
                if (up && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    up = pump(p.server, p.client, p.toClient);
                if (up) {
                    alive.push_back(std::move(p));
                } else {
                    closeFd(p.client);
                    closeFd(p.server);
                }
            }
            // Pairs accepted in this round have no poll entry yet: keep them.
            for (size_t i = (fds.size() - 2) / 2; i < pairs.size(); ++i)
                alive.push_back(std::move(pairs[i]));
            pairs = std::move(alive);
        }
        for (Pair& p : pairs) {
            closeFd(p.client);
            closeFd(p.server);
        }
    }
};

TcpRelay::TcpRelay(const QString& host, quint16 port) : d(std::make_unique<Impl>())
{
    d->upstream.sin_family = AF_INET;
    d->upstream.sin_port = htons(port);
    // Accepts a dotted IPv4 address only, not a host name. Each early return leaves the thread
    // unstarted, which ok() reports as false.
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &d->upstream.sin_addr) != 1)
        return;
    d->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (d->listener < 0 || ::pipe(d->wake) != 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    socklen_t len = sizeof local;
    if (::bind(d->listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(d->listener, 64) != 0 ||
        ::getsockname(d->listener, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return;
    // Binding to port 0 let the system choose; getsockname() filled in the real number.
    d->port = ntohs(local.sin_port);
    // Started last, because the worker reads the listener, pipe and upstream address without a
    // lock.
    d->thread = std::thread([this] { d->run(); });
}

TcpRelay::~TcpRelay()
{
    if (d->thread.joinable()) {
        d->stop = true;
        d->signal();
        d->thread.join();
    }
    closeFd(d->listener);
    closeFd(d->wake[0]);
    closeFd(d->wake[1]);
}

bool TcpRelay::ok() const
{
    return d->thread.joinable();
}

quint16 TcpRelay::port() const
{
    return d->port;
}

int TcpRelay::cut()
{
    int request;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        request = ++d->cutRequests;
    }
    d->signal();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            // At or above, not equal: a pass may already have served later requests as well.
            if (d->cutDone >= request)
                return d->lastCut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void TcpRelay::setRefusing(bool refusing)
{
    d->refusing = refusing;
}

int TcpRelay::accepted() const
{
    return d->acceptedCount;
}

} // namespace zel::test
