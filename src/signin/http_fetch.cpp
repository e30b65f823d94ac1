/*
 * Runs libcurl transfers through the lazily loaded function table. newTransfer applies the shared
 * protocol, redirect, certificate and time limits. Each fetch then adds its own write callback and
 * sink before performing. fetchText collects a capped body in memory. downloadFile streams into a
 * file inside a folder checked by privateDownloadFolder, reporting progress and honouring
 * cancellation. transferFailure turns the curl code and HTTP status into the failure text both
 * use.
 */
#include "signin/http_fetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "session/config_values.h"
#include "signin/curl_library.h"

namespace qm {

namespace {

constexpr long maxRedirects = 3;

struct EasyDeleter {
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    // An empty Easy never calls its deleter, so the null cleanup of a default deleter is never
    // invoked.
    void operator()(CURL* c) const { cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// A transfer with the settings every fetch shares; null when libcurl is missing or cannot start
// one.
Easy newTransfer(const std::string& url, const HttpLimits& limits, char* errorBuffer) {
    const CurlLibrary* curl = curlLibrary();
    if (!curl) return Easy();
    Easy easy(curl->easyInit(), EasyDeleter{curl->easyCleanup});
    if (!easy) return easy;
    CURL* c = easy.get();
    // The error buffer must stay alive until the transfer ends, which the callers' stack arrays
    // do. The low-speed pair gives up once fewer than one byte a second arrives for limits.stalled
    // seconds.
    auto set = curl->easySetopt;
    set(c, CURLOPT_URL, url.c_str());
    set(c, CURLOPT_ERRORBUFFER, errorBuffer);
    set(c, CURLOPT_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(c, CURLOPT_FOLLOWLOCATION, 1L);
    set(c, CURLOPT_MAXREDIRS, maxRedirects);
    set(c, CURLOPT_SSL_VERIFYPEER, 1L);
    set(c, CURLOPT_SSL_VERIFYHOST, 2L);
    set(c, CURLOPT_NOSIGNAL, 1L);
    set(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    set(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    set(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stalled.count()));
    return easy;
}

// The failure text of a finished transfer, or nothing when it ended with a 2xx answer.
std::optional<std::string> transferFailure(CURL* c, CURLcode code, const char* errorBuffer) {
    // Reached only after newTransfer succeeded, so the library is loaded and the pointer is not
    // null.
    const CurlLibrary& curl = *curlLibrary();
    if (code != CURLE_OK)
        return std::string(errorBuffer[0] ? errorBuffer : curl.easyStrerror(code));
    long status = 0;
    curl.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // curl counts a 404 answer as a finished transfer, so the status is checked here. That case
    // gives "HTTP status 404".
    if (status < 200 || status > 299) return "HTTP status " + std::to_string(status);
    return std::nullopt;
}

struct TextSink {
    std::string body;
    std::size_t cap;
};

std::size_t takeText(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<TextSink*>(user);
    std::size_t n = size * count;
    // Comparing against the remaining room keeps body.size() at most cap with no sum that could
    // overflow. With cap 10 and 8 bytes held, a 3-byte chunk is refused. Returning fewer bytes
    // than offered makes curl abort with a write error.
    if (n > sink->cap - sink->body.size()) return 0;  // too long: the transfer fails
    sink->body.append(data, n);
    return n;
}

struct FileSink {
    int fd;
    std::uint64_t written = 0;
    bool writeFailed = false;
    DownloadProgress* progress;
    bool cancelled = false;
};

std::size_t takeBytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    std::size_t n = size * count;
    std::size_t done = 0;
    // write may take only part of the chunk, so the loop goes on until all n bytes are written,
    // retrying after an interrupt.
    while (done < n) {
        ssize_t w = ::write(sink->fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        // A zero or failing write aborts the transfer, and writeFailed later sets downloadFile's
        // failure text.
        if (w <= 0) {
            sink->writeFailed = true;
            return 0;
        }
        done += static_cast<std::size_t>(w);
    }
    sink->written += n;
    return n;
}

int showProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<FileSink*>(user);
    std::optional<std::uint64_t> size;
    // curl reports 0 while the length is unknown, which becomes an absent size.
    if (total > 0) size = static_cast<std::uint64_t>(total);
    if (!sink->progress->update(sink->written, size)) {
        sink->cancelled = true;
        // A nonzero return makes curl abort, and cancelled tells this apart from a failure.
        return 1;
    }
    return 0;
}

bool usableFileName(const std::string& name) {
    // Rejects names that would address the folder itself or its parent, or that a C string would
    // cut short.
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

}  // namespace

Result<std::string> fetchText(const std::string& url, std::size_t cap, const HttpLimits& limits) {
    // Zero-filled, so an empty first byte means curl wrote no message.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy easy = newTransfer(url, limits, errorBuffer);
    if (!easy) return fail("cannot start a transfer");
    const CurlLibrary& curl = *curlLibrary();
    TextSink sink{{}, cap};
    curl.easySetopt(easy.get(), CURLOPT_WRITEFUNCTION, takeText);
    curl.easySetopt(easy.get(), CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl.easyPerform(easy.get());
    if (auto why = transferFailure(easy.get(), code, errorBuffer)) return fail(*why);
    return std::move(sink.body);
}

Result<std::string> privateDownloadFolder(const std::string& tempRoot) {
    std::string folder = tempRoot;
    // "/tmp" and "/tmp/" both give "/tmp/quillmere-1000" for user id 1000.
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "quillmere-" + std::to_string(::geteuid());
    // An existing entry is accepted here and examined below, since mkdir leaves it as it was.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + folder + ": " + std::strerror(errno));
    struct stat st {};
    // lstat does not follow a link, so a link with the folder's name fails the folder test even
    // when it points at a folder.
    if (::lstat(folder.c_str(), &st) != 0) return fail("cannot examine " + folder);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail(folder + " is not a folder of this user");
    // Group or other bits on an existing folder are removed; mode 0755 becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail("cannot make " + folder + " private");
    return folder;
}

DownloadOutcome downloadFile(const std::string& url, const std::string& folder,
                             DownloadProgress& progress, const HttpLimits& limits) {
    DownloadOutcome out;
    std::string name = exeFileNameOf(url);
    if (!usableFileName(name)) {
        out.why = "no file name in " + url;
        return out;
    }
    // The folder is opened without following a link, and the file inside it through that handle,
    // so neither can be swapped for a link between the checks and the write.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        out.why = "cannot open " + folder + ": " + std::strerror(errno);
        return out;
    }
    // O_TRUNC empties an earlier download of the same name, and O_NOFOLLOW refuses a link placed
    // under that name.
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
    ::close(dir);
    // Set before the checks, so the failure text can name the file.
    out.path = folder + (folder.ends_with('/') ? "" : "/") + name;
    // fchmod gives 0700 whatever the umask removed at creation, and also to a file that already
    // existed.
    if (fd < 0 || ::fchmod(fd, 0700) != 0) {
        out.why = "cannot create " + out.path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return out;
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    Easy easy = newTransfer(url, limits, errorBuffer);
    FileSink sink{fd, 0, false, &progress, false};
    std::optional<std::string> why;
    // The created file stays even when no transfer can start, and the outcome reports the failure
    // with its path.
    if (!easy) {
        why = "cannot start a transfer";
    } else {
        const CurlLibrary& curl = *curlLibrary();
        CURL* c = easy.get();
        curl.easySetopt(c, CURLOPT_WRITEFUNCTION, takeBytes);
        curl.easySetopt(c, CURLOPT_WRITEDATA, &sink);
        curl.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
        curl.easySetopt(c, CURLOPT_XFERINFOFUNCTION, showProgress);
        curl.easySetopt(c, CURLOPT_XFERINFODATA, &sink);
        CURLcode code = curl.easyPerform(c);
        why = transferFailure(c, code, errorBuffer);
        if (!why) {
            curl_off_t length = -1;
            // A length of -1 means none was announced, and then the check is skipped. With 1000
            // announced and 900 written, the body counts as cut short.
            curl.easyGetinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0 && static_cast<std::uint64_t>(length) != sink.written)
                why = "the body was cut short";
        }
    }
    // A write failure replaces curl's own text, which would only describe the aborted write.
    if (sink.writeFailed) why = "cannot write " + out.path;
    // The descriptor is always closed, but a close failure is reported only when nothing failed
    // before.
    if (::close(fd) != 0 && !why) why = "cannot close " + out.path;
    // Cancellation wins over any failure text, since curl reports the abort as an error.
    if (sink.cancelled) {
        out.end = DownloadEnd::Cancelled;
    } else if (why) {
        out.why = *why;
    } else {
        out.end = DownloadEnd::Complete;
    }
    return out;
}

}  // namespace qm
