#pragma once
// A small HTTP server on 127.0.0.1 for download tests. Each path answers with a fixed raw
// response; one connection is served at a time and closed after its answer.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qm::test {

struct HttpAnswer {
    std::string raw;          // status line, headers and body exactly as sent
    bool holdOpen = false;    // keep the connection open after sending, until the server stops
};

// "HTTP/1.1 <status>" with a Content-Length header (unless withLength is false) and the body.
HttpAnswer httpAnswer(const std::string& body, int status = 200, bool withLength = true,
                      const std::string& extraHeaders = "");

class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    void serve(const std::string& path, HttpAnswer answer);
    std::string url(const std::string& path) const;
    int requests() const { return requests_.load(); }

private:
    void run();
    void answer(int fd);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, HttpAnswer> answers_;
    std::thread thread_;
};

}  // namespace qm::test
