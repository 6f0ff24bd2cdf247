// Loopback endpoints for HTTP tests: a cpp-httplib server on 127.0.0.1 at a free port, and a
// port on which nothing listens. Tests that include this link cpp-httplib.
#pragma once

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Serves the routes that addRoutes installs, on its own thread, until destroyed.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& addRoutes) {
        addRoutes(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the server runs would be lost and leave the thread in accept.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Above 0 once the server is bound.
    int Port() const { return port_; }
    // "http://127.0.0.1:port" followed by the path, as a wide string.
    std::wstring Url(const std::string& path) const {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        return std::wstring(url.begin(), url.end());
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
};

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
