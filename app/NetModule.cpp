// The network module's entry point (see NetModule.h).
#include "app/NetModule.h"

#include "platform/network/HttplibTransport.h"

extern "C" platform::HttpTransport* karvo_net_create(const platform::ScoresUrl* url,
                                                     const std::shared_ptr<platform::AnswerQueue>* answers) {
    return new platform::HttplibTransport(*url, *answers);
}

// The loader looks the entry point up by this name.
static_assert(sizeof(&karvo_net_create) == sizeof(app::NetCreate));
