#pragma once
// Fetching the version file and the installer over HTTP or HTTPS. Certificates are verified,
// every transfer is bounded in time, at most a few redirects are followed, and only a 2xx answer
// counts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/result.h"

namespace qm {

struct HttpLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{15000};  // 0: no limit on the whole transfer
    // A transfer slower than one byte a second for this long is given up.
    std::chrono::seconds stalled{30};
};

// The whole body of a small resource, refused when it is longer than cap bytes.
Result<std::string> fetchText(const std::string& url, std::size_t cap, const HttpLimits& limits = {});

// Told how far a download got; size is absent while the length is unknown. Returning false
// cancels the transfer.
struct DownloadProgress {
    virtual ~DownloadProgress() = default;
    virtual bool update(std::uint64_t done, std::optional<std::uint64_t> size) = 0;
};

enum class DownloadEnd { Complete, Failed, Cancelled };

struct DownloadOutcome {
    DownloadEnd end = DownloadEnd::Failed;
    std::string path;  // the target file, once it was created
    std::string why;   // for Failed
};

// The user's private folder for downloads inside the temporary folder root: created with mode
// 0700 when missing, and refused unless it is a real folder (not a link) owned by this user.
Result<std::string> privateDownloadFolder(const std::string& tempRoot);

// Downloads url into folder under the part of url after its last "/", made executable. Complete only when the
// answer was 2xx, the body had its announced length and every write and the close succeeded.
DownloadOutcome downloadFile(const std::string& url, const std::string& folder,
                             DownloadProgress& progress, const HttpLimits& limits);

}  // namespace qm
