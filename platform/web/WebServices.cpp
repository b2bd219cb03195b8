/*
 * Carries out the platform's network, sharing, cache and address-opening calls by handing strings
 * to small JavaScript functions and turning their 1 or 0 into results. The JavaScript side copies
 * each string with UTF8ToString during the call, so temporaries are enough. Nothing here waits for
 * the player to finish with a share or a tab.
 */
#include "platform/web/WebServices.h"

#include <emscripten.h>

#include <system_error>

EM_JS(int, karvo_js_online, (), { return navigator.onLine ? 1 : 0; });
EM_JS(int, karvo_js_open, (const char* url), { return Module.karvo.openUrl(UTF8ToString(url)) ? 1 : 0; });
EM_JS(int, karvo_js_share_text, (const char* text), { return Module.karvo.shareText(UTF8ToString(text)) ? 1 : 0; });
EM_JS(void, karvo_js_share_file, (const char* file, const char* subject, const char* text),
      { Module.karvo.shareFile(UTF8ToString(file), UTF8ToString(subject), UTF8ToString(text)); });

namespace platform {

Reachability WebNetworkStatus::InternetReachability() const {
    return karvo_js_online() ? Reachability::ViaLocalAreaNetwork : Reachability::NotReachable;
}

void WebShareSheet::ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                              ShareReport report) {
    // A string_view need not end in a NUL, which UTF8ToString looks for, hence the std::string
    // copies.
    karvo_js_share_file(file.string().c_str(), std::string(subject).c_str(), std::string(text).c_str());
    // The page can't tell which app took it; the promise's end comes after the game stopped asking.
    if (report) report(ShareResult::Unknown, "");
}

std::filesystem::path WebCacheFolder::Path(std::string& error) {
    const std::filesystem::path folder = "/cache";
    std::error_code ec;
    // A folder that already exists is no error, so Path can be called again and again.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "the page's cache folder can't be made: " + ec.message();
        return {};
    }
    return folder;
}

bool OpenInNewTab(const std::string& url, std::string& error) {
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        error = "only web addresses open in the browser";
        return false;
    }
    if (karvo_js_open(url.c_str())) return true;
    error = "the browser refused to open a tab";
    return false;
}

bool ShareText(const std::string& text) {
    return karvo_js_share_text(text.c_str()) != 0;
}

}  // namespace platform
