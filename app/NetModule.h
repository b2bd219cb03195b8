#pragma once
// HTTP to the score server is a module of its own, loaded only by a run given --scores-url:
// cpp-httplib and the TLS libraries behind it (OpenSSL, which reads its configuration when loaded)
// then cost every other start nothing, where they took a tenth of the CPU before the first frame.
// Found as the window module is (ModulePath.h); its entry point takes the platform's own types:
// module and game are built together.
#include <memory>
#include <string>

#include "platform/AnswerQueue.h"
#include "platform/network/HttpTransport.h"
#include "platform/network/ScoresUrl.h"

namespace app {

inline constexpr const char* NetModuleName = "karvo2048-net.so";
inline constexpr const char* NetCreateSymbol = "karvo_net_create";

// A transport sending to `url` off the game's thread, its answers posted to `answers`.
using NetCreate = platform::HttpTransport* (*)(const platform::ScoresUrl* url,
                                               const std::shared_ptr<platform::AnswerQueue>* answers);

// The score server's transport, or nullptr with the reason in `error` when the module can't be loaded.
std::unique_ptr<platform::HttpTransport> CreateScoresTransport(const platform::ScoresUrl& url,
                                                               std::shared_ptr<platform::AnswerQueue> answers,
                                                               std::string& error);

}  // namespace app
