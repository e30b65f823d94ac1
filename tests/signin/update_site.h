#pragma once
// The update site of the download tests: the version file and the installer served by a loopback
// HTTP server, downloads going into a fresh folder of the test's own, and short time limits.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "http_server.h"
#include "signin/update_check.h"

namespace qm::test {

// Makes the folder `root` afresh and gives the site that downloads into it.
inline UpdateSite loopbackUpdateSite(const LoopbackHttp& server, const std::filesystem::path& root) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    UpdateSite site;
    site.versionUrl = server.url("/version.txt");
    site.exeUrl = server.url("/dist/setup.bin");
    site.tempRoot = root.string();
    site.ownVersion = "0.2.1";
    site.versionLimits = {std::chrono::milliseconds(2000), std::chrono::milliseconds(5000),
                          std::chrono::seconds(1)};
    site.downloadLimits = site.versionLimits;
    return site;
}

}  // namespace qm::test
