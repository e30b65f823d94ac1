#include "signin/curl_library.h"

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/loaded_library.h"

namespace qm {
namespace {

std::optional<CurlLibrary> loadCurl() {
    // The library stays loaded for the rest of the process: its global state must outlive every
    // transfer. Its twenty-odd dependencies resolve against each other first, which halves the
    // load's time.
    LoadedLibrary library = loadLibrary("libcurl.so.4", SymbolScope::Own);
    auto find = [&library](auto& function, const char* name) {
        findFunction(library, function, name);
    };
    decltype(&curl_global_init) globalInit = nullptr;
    CurlLibrary curl{};
    find(globalInit, "curl_global_init");
    find(curl.easyInit, "curl_easy_init");
    find(curl.easySetopt, "curl_easy_setopt");
    find(curl.easyPerform, "curl_easy_perform");
    find(curl.easyGetinfo, "curl_easy_getinfo");
    find(curl.easyStrerror, "curl_easy_strerror");
    find(curl.easyCleanup, "curl_easy_cleanup");
    if (!library.complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return curl;
}

struct Loading {
    std::once_flag started;
    std::shared_future<std::optional<CurlLibrary>> library;
};

// Destroyed at the process's end, which waits for a load still under way.
Loading& loading() {
    static Loading l;
    return l;
}

}  // namespace

void startLoadingCurl() {
    Loading& l = loading();
    std::call_once(l.started, [&l] {
        try {
            l.library = std::async(std::launch::async, loadCurl).share();
        } catch (const std::system_error&) {
            // No thread to be had: the load happens here instead.
            std::promise<std::optional<CurlLibrary>> loaded;
            loaded.set_value(loadCurl());
            l.library = loaded.get_future().share();
        }
    });
}

const CurlLibrary* curlLibrary() {
    startLoadingCurl();
    const auto& library = loading().library.get();
    return library ? &*library : nullptr;
}

}  // namespace qm
