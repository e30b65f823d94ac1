/*
 * Relays loopback TCP connections, one at a time, from its own listening port to the target port
 * and keeps a copy of every byte the client sends. The constructor starts a worker thread running
 * run(), which waits on the listener and on the stop eventfd, then shuttles bytes both ways for
 * each accepted connection. The destructor signals stop_, joins that thread and only then closes
 * the descriptors. sent() copies the buffer under the same mutex the worker appends under.
 */
#include "session_tap.h"

#include "session_fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>


namespace qm::test {

// Members initialise in declaration order, so port_ is already 0 when listenLoopback writes the
// chosen port into it, and the thread starts only after every descriptor exists.
Tap::Tap(std::uint16_t target)
    : target_(target), listener_(listenLoopback(port_)), stop_(eventfd(0, EFD_CLOEXEC)) {
    thread_ = std::thread([this] { run(); });
}

Tap::~Tap() {
    // The worker polls with no timeout, so it wakes only for traffic or for this stop signal;
    // joining before closing keeps it from polling closed descriptors.
    raiseStop(stop_);
    thread_.join();
    close(listener_);
    close(stop_);
}

std::string Tap::sent() const {
    std::lock_guard lock(m_);
    return sent_;
}

void Tap::run() {
    while (true) {
        pollfd w[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (poll(w, 2, -1) < 0 || w[1].revents) return;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept goes back to waiting instead of ending the tap.
        if (client < 0) continue;
        int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(target_);
        // If the target refuses the connection, the client is dropped and the tap waits for the
        // next one.
        if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(client);
            close(server);
            continue;
        }
        bool open = true;
        while (open) {
            pollfd p[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (poll(p, 3, -1) < 0 || p[2].revents) {
                close(client);
                close(server);
                return;
            }
            char buf[16384];
            // Each ready side is read at most once per poll; index 0 is the client and index 1 is
            // the target.
            for (int i = 0; i < 2 && open; ++i) {
                if (!p[i].revents) continue;
                ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                // End of stream or an error on either side closes the pair.
                if (n <= 0) {
                    open = false;
                    break;
                }
                // Only client-to-target bytes are recorded; replies pass through unrecorded.
                if (i == 0) {
                    std::lock_guard lock(m_);
                    sent_.append(buf, static_cast<std::size_t>(n));
                }
                // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE in the test
                // process.
                send(i == 0 ? server : client, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        close(client);
        close(server);
    }
}

}  // namespace qm::test
