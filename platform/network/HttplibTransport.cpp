/*
 * Sends HTTP requests one at a time from a single worker thread, in the order they were queued.
 * Send adds a job and wakes Work, which makes the exchange and posts the callback to the shared
 * AnswerQueue, so done runs where that queue is drained. The mutex guards jobs and stopping.
 */
#include "platform/network/HttplibTransport.h"

#include <httplib.h>

namespace platform {

struct HttplibTransport::Connection {
    explicit Connection(const std::string& origin) : client(origin) {}
    httplib::Client client;
};

HttplibTransport::HttplibTransport(const ScoresUrl& url, std::shared_ptr<AnswerQueue> a)
    : answers(std::move(a)), connection(std::make_unique<Connection>(url.Origin())) {
    httplib::Client& client = connection->client;
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(10, 0);
    client.set_keep_alive(true);
    // Started last, because Work uses the client that is set up above.
    worker = std::thread([this] { Work(); });
}

HttplibTransport::~HttplibTransport() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        // Requests not yet begun are dropped, and their callbacks never run.
        jobs.clear();
    }
    wake.notify_all();
    // Breaks off an exchange under way, so that join needn't wait out its timeouts.
    connection->client.stop();
    worker.join();
}

void HttplibTransport::Send(HttpRequest request, std::function<void(HttpResponse)> done) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        jobs.push_back({std::move(request), std::move(done)});
    }
    wake.notify_one();
}

void HttplibTransport::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping, so a job queued while the worker was busy
            // isn't missed.
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping) return;
            // Moved out so the lock is free during the exchange and Send doesn't wait for the
            // network.
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        httplib::Headers headers;
        if (!job.request.token.empty()) headers.emplace("Authorization", "Bearer " + job.request.token);
        httplib::Client& client = connection->client;
        httplib::Result result = job.request.method == "POST"
                                     ? client.Post(job.request.path, headers, job.request.body, "application/json")
                                     : client.Get(job.request.path, headers);
        HttpResponse response;
        // A 404 is a result as well; status stays 0 only when no response came.
        if (result) {
            response.status = result->status;
            response.body = std::move(result->body);
        } else {
            response.error = httplib::to_string(result.error());
        }
        answers->Post([done = std::move(job.done), response = std::move(response)]() mutable { done(std::move(response)); });
    }
}

}  // namespace platform
