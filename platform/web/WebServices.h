#pragma once
// The browser's side of the phone's services. The page does the work (web/karvo.js):
//  - network: navigator.onLine (a connected page may still reach nothing);
//  - opening an address: a new tab, http and https only (the store link becomes its web page
//    through BrowserUrlLauncher, which the web build shares with the desktop);
//  - the share sheet: the picture as a file through the Web Share API where the browser can share
//    files, a download of it otherwise;
//  - the send intent's text: the Web Share API, or the clipboard;
//  - the cache folder: a folder of the page's memory file system.
#include <filesystem>
#include <string>

#include "platform/CacheFolder.h"
#include "platform/NetworkStatus.h"
#include "platform/ShareSheet.h"

namespace platform {

class WebNetworkStatus final : public NetworkStatus {
public:
    Reachability InternetReachability() const override;
};

class WebShareSheet final : public ShareSheet {
public:
    void ShareFile(const std::filesystem::path& file, std::string_view subject, std::string_view text,
                   ShareReport report) override;
};

class WebCacheFolder final : public CacheFolder {
public:
    std::filesystem::path Path(std::string& error) override;
};

// Opens an http or https address in a new tab; false for anything else.
bool OpenInNewTab(const std::string& url, std::string& error);
// Shares a text with the Web Share API, or puts it on the clipboard.
bool ShareText(const std::string& text);

}  // namespace platform
