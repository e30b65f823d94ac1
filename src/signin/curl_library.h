#pragma once
// libcurl, loaded when first needed instead of with the program: it and the twenty-odd libraries
// it pulls in cost the start-up about ten milliseconds, most of it resolving their symbols
// against the GUI toolkit's. The program starts the load on a thread of its own as it starts, so
// the load overlaps the toolkit's start and is done by the update check before the window shows.

#include <curl/curl.h>

namespace qm {

struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_easy_cleanup) easyCleanup;
};

// Starts loading libcurl on a thread of its own; later calls do nothing. The thread ends by
// itself once the library is loaded and initialised.
void startLoadingCurl();

// The loaded and initialised library, waiting for a load under way; null when libcurl or one of
// its functions cannot be found. Loaded once; a failed load is not tried again.
const CurlLibrary* curlLibrary();

}  // namespace qm
