// Loopback endpoints for HTTP tests: a cpp-httplib server on 127.0.0.1 at a free port, and a
// port on which nothing listens. Tests that include this link loopback_http.
#pragma once

#include "tools/warehouse/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A bound socket that does not listen: connections to its port are refused, and the port stays
// taken until the object is destroyed.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingLoopbackPort() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    // Above 0 once the socket is bound.
    int Port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = -1;
};
