#pragma once
// A web server for one file, on the loopback interface only, for as long as the object lives:
// every GET (of any path) gets the whole file as a live stream (no length, no ranges), one
// connection after the other. Enough for a player to stream from, nothing else.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace racktest {

class LoopbackHttp {
public:
    LoopbackHttp(std::string body, std::string type) : body_(std::move(body)), type_(std::move(type))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        serving_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttp()
    {
        stop_ = true;
        if (serving_.joinable())
            serving_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    // 0 when the server could not be set up.
    int port() const { return port_; }
    int requests() const { return requests_; }

private:
    // Waits for a connection a short while at a time, so the destructor is heard promptly.
    void serve()
    {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        // The request ends with an empty line; its content does not matter.
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        // No length: the body runs until the connection closes, as a live stream's does, so the
        // player reads it as it comes instead of asking for ranges of it.
        const std::string reply =
            "HTTP/1.0 200 OK\r\nContent-Type: " + type_ + "\r\nConnection: close\r\n\r\n" + body_;
        // The player reads as it plays and may hang up early (it has seen enough, or the test
        // ended): that ends it.
        for (std::size_t sent = 0; sent < reply.size() && !stop_;) {
            pollfd writable{client, POLLOUT, 0};
            if (::poll(&writable, 1, 50) <= 0)
                continue;
            const ssize_t n =
                ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string body_;
    std::string type_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread serving_;
};

} // namespace racktest
