#pragma once
// HTTP for the score server client on the desktop: cpp-httplib on one worker thread of its own, so
// no request waits on the game's thread; each answer is handed over through the answer queue.
// https when the address asks for it (cpp-httplib's OpenSSL support, the system's certificates).
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AnswerQueue.h"
#include "platform/network/HttpTransport.h"
#include "platform/network/ScoresUrl.h"

namespace platform {

class HttplibTransport final : public HttpTransport {
public:
    HttplibTransport(const ScoresUrl& url, std::shared_ptr<AnswerQueue> answers);
    // Waits for the request under way, cut short: its answer is dropped.
    ~HttplibTransport() override;
    void Send(HttpRequest request, std::function<void(HttpResponse)> done) override;

private:
    struct Job {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    struct Connection;
    void Work();

    std::shared_ptr<AnswerQueue> answers;
    std::unique_ptr<Connection> connection;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread worker;
};

}  // namespace platform
