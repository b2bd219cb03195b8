#pragma once
// HTTP for the score server client in the page: the browser's fetch (web/karvo.js), which never
// blocks the game; each answer comes back through the answer queue at the next frame's start.
// The site names its score server in <meta name="karvo-scores-url" content="...">.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/AnswerQueue.h"
#include "platform/network/HttpTransport.h"
#include "platform/network/ScoresUrl.h"

namespace platform {

class WebFetchTransport final : public HttpTransport {
public:
    WebFetchTransport(const ScoresUrl& url, std::shared_ptr<AnswerQueue> answers);
    ~WebFetchTransport() override;
    void Send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    // The page's answer to request `id` (karvo_fetch_done).
    void Answered(int id, HttpResponse response);

private:
    std::string origin;
    std::shared_ptr<AnswerQueue> answers;
    std::map<int, std::function<void(HttpResponse)>> waiting;
    int next = 1;
};

// The site's configured score server address; empty when the site names none.
std::string SiteScoresUrl();

}  // namespace platform
