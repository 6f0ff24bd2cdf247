// Loopback endpoints for HTTP tests: a cpp-httplib server on 127.0.0.1 at a free port, a port
// on which nothing listens, one that accepts and never answers, and a trickling answer. Tests
// that include this link loopback_http.
#pragma once

#include "tools/warehouse/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

// A socket bound to a free port of 127.0.0.1, listening when asked; the port stays taken until
// the object is destroyed.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            (!listening || ::listen(socket_, 8) == 0) &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Above 0 once the socket is bound (and listens, when asked).
    int Port() const { return port_; }
    // "http://127.0.0.1:port" followed by the path, as a wide string.
    std::wstring Url(const std::string& path) const {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        return std::wstring(url.begin(), url.end());
    }

private:
    int socket_ = -1;
    int port_ = -1;
};

// A bound socket that does not listen: connections to its port are refused.
class RefusingLoopbackPort : public LoopbackSocket {
public:
    RefusingLoopbackPort() : LoopbackSocket(false) {}
};

// A socket that listens and never takes a connection off its queue: the system accepts a
// client's connection and its request, and no byte ever comes back.
class SilentLoopbackPort : public LoopbackSocket {
public:
    SilentLoopbackPort() : LoopbackSocket(true) {}
};

// Answers with the body in pieces of the given size, one piece per interval, as a slow server
// that keeps sending does (chunked, so no length is announced before the last piece).
inline void TrickleContent(httplib::Response& response, std::string body, std::size_t piece,
                           std::chrono::milliseconds interval) {
    response.set_chunked_content_provider(
        "application/octet-stream",
        [body = std::move(body), piece, interval](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            if (offset > 0)
                std::this_thread::sleep_for(interval);
            const std::size_t count = std::min(piece, body.size() - offset);
            return sink.write(body.data() + offset, count);
        });
}
