/*
 * Sends HTTP requests through the page's JavaScript and matches each answer to its caller by
 * number. Send files the callback under a fresh id and starts the fetch; the page later calls
 * karvo_fetch_done, which finds the transport through `current`, and Answered moves the callback
 * from `waiting` to the answer queue. An answer that comes when no transport exists is dropped.
 */
#include "platform/web/WebFetchTransport.h"

#include <emscripten.h>

#include <cstdlib>

EM_JS(void, karvo_js_fetch, (int id, const char* method, const char* url, const char* body, const char* token), {
    Module.karvo.fetchScores(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(body), UTF8ToString(token));
});
// The text comes from _malloc, so the caller must free it. One byte is added for the terminator:
// "é" takes 2 bytes in UTF-8, so n is 3.
EM_JS(char*, karvo_js_scores_url, (), {
    const meta = document.querySelector('meta[name="karvo-scores-url"]');
    const v = meta ? String(meta.content || '').trim() : '';
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

namespace platform {

namespace {
WebFetchTransport* current = nullptr;
}  // namespace

WebFetchTransport::WebFetchTransport(const ScoresUrl& url, std::shared_ptr<AnswerQueue> a)
    : origin(url.Origin()), answers(std::move(a)) {
    current = this;
}

WebFetchTransport::~WebFetchTransport() {
    // A newer transport may already have taken `current`; it must stay registered when the older
    // one goes.
    if (current == this) current = nullptr;
}

void WebFetchTransport::Send(HttpRequest request, std::function<void(HttpResponse)> done) {
    const int id = next++;
    waiting.emplace(id, std::move(done));
    karvo_js_fetch(id, request.method.c_str(), (origin + request.path).c_str(), request.body.c_str(), request.token.c_str());
}

void WebFetchTransport::Answered(int id, HttpResponse response) {
    auto it = waiting.find(id);
    if (it == waiting.end()) return;
    // Taken out of `waiting` before it is posted, so a second answer with the same id finds
    // nothing.
    auto done = std::move(it->second);
    waiting.erase(it);
    answers->Post([done = std::move(done), response = std::move(response)]() mutable { done(std::move(response)); });
}

std::string SiteScoresUrl() {
    char* text = karvo_js_scores_url();
    std::string url = text ? text : "";
    std::free(text);
    return url;
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void karvo_fetch_done(int id, int status, const char* body, const char* error) {
    if (!platform::current) return;
    platform::HttpResponse response;
    response.status = status;
    response.body = body ? body : "";
    response.error = error ? error : "";
    platform::current->Answered(id, std::move(response));
}
