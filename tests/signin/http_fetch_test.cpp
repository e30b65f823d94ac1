#include "signin/http_fetch.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "http_server.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::httpAnswer;
using test::LoopbackHttp;

// Loopback transfers finish at once; the limits only keep a broken test from hanging.
const HttpLimits fast{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000),
                      std::chrono::seconds(1)};

struct RecordedProgress : DownloadProgress {
    // With cancelAt 1, an update reporting 0 bytes continues and the first report of 1 or more
    // bytes returns false, which asks downloadFile to stop; -1 never cancels.
    int cancelAt = -1;  // cancel once this many bytes are done
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> seen;
    bool update(std::uint64_t done, std::optional<std::uint64_t> size) override {
        seen.emplace_back(done, size);
        return cancelAt < 0 || done < static_cast<std::uint64_t>(cancelAt);
    }
};

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name make the root unique per run and per test, and removing it
        // first clears anything left by an earlier run that stopped before TearDown.
        root = fs::temp_directory_path() /
               ("qm-download-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The download folder is made inside the root, so TearDown's remove_all deletes it along
        // with any downloaded file.
        auto made = privateDownloadFolder(root.string());
        ASSERT_TRUE(made.ok()) << made.error();
        folder = *made;
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    LoopbackHttp server;
    fs::path root;
    std::string folder;
    RecordedProgress progress;
};

std::string installerBytes(std::size_t n) {
    std::string s(n, '\0');
    // Each byte depends on its position (byte 0 is 3, byte 1 is 10), so a dropped, repeated or
    // reordered chunk changes the contents and the comparison fails.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

TEST_F(Download, CompleteBodyWithKnownLengthIsAnExecutableFile) {
    const std::string body = installerBytes(300000);
    server.serve("/setup.bin", httpAnswer(body));
    auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
    ASSERT_EQ(out.end, DownloadEnd::Complete) << out.why;
    EXPECT_EQ(out.path, folder + "/setup.bin");
    EXPECT_EQ(contents(out.path), body);
    struct stat st {};
    ASSERT_EQ(::stat(out.path.c_str(), &st), 0);
    // Only the permission bits are compared: the saved installer must be readable, writable and
    // runnable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_FALSE(progress.seen.empty());
    // The last report must carry the Content-Length sent by the server as the known size.
    EXPECT_EQ(progress.seen.back().second, std::optional<std::uint64_t>(body.size()));
}

TEST_F(Download, UnknownLengthCompletesAtTheEndOfTheStream) {
    // With withLength false no Content-Length is sent, so the body ends only when the server
    // closes the connection, and every progress report must leave the size empty.
    server.serve("/setup.bin", httpAnswer("abc", 200, false));
    auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
    ASSERT_EQ(out.end, DownloadEnd::Complete) << out.why;
    EXPECT_EQ(contents(out.path), "abc");
    for (const auto& [done, size] : progress.seen) EXPECT_FALSE(size.has_value());
}

TEST_F(Download, AnEarlierFileOfTheSameNameIsReplaced) {
    // The older file is longer than the new body, so any of its bytes left past the new end would
    // show up in contents.
    std::ofstream(folder + "/setup.bin") << "an older and longer installer";
    server.serve("/setup.bin", httpAnswer("new"));
    auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
    ASSERT_EQ(out.end, DownloadEnd::Complete) << out.why;
    EXPECT_EQ(contents(out.path), "new");
}

TEST_F(Download, FollowsOneRedirect) {
    server.serve("/old/setup.bin", httpAnswer("", 302, true,
                                              "Location: " + server.url("/setup.bin") + "\r\n"));
    server.serve("/setup.bin", httpAnswer("moved"));
    auto out = downloadFile(server.url("/old/setup.bin"), folder, progress, fast);
    ASSERT_EQ(out.end, DownloadEnd::Complete) << out.why;
    EXPECT_EQ(contents(out.path), "moved");
}

TEST_F(Download, BrokenTransfersFail) {
    const std::string loop = "Location: /loop.bin\r\n";
    struct Case {
        const char* name;
        test::HttpAnswer answer;
    } cases[] = {
        {"cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x')}},
        {"chunked cut short", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"}},
        {"error page", httpAnswer("<html>Not Found</html>", 404)},
        {"server error", httpAnswer("<html>oops</html>", 500)},
        {"redirect loop", httpAnswer("", 302, true, loop)},
        {"stalled", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true}},
    };
    // Every case is served on /loop.bin, so the redirect loop's Location points back to the same
    // path; serve replaces the previous case's answer. The stalled case sends 3 of 10 promised
    // bytes and keeps the connection open, so only the limits in fast end it.
    for (auto& c : cases) {
        server.serve("/loop.bin", c.answer);
        RecordedProgress fresh;
        auto out = downloadFile(server.url("/loop.bin"), folder, fresh, fast);
        EXPECT_EQ(out.end, DownloadEnd::Failed) << c.name;
        EXPECT_FALSE(out.why.empty()) << c.name;
    }
}

TEST_F(Download, UnreachableServerFails) {
    std::string url;
    {
        // The server is destroyed at the end of this block, so its listening socket is closed
        // before the download is tried.
        LoopbackHttp gone;
        url = gone.url("/setup.bin");
    }
    auto out = downloadFile(url, folder, progress, fast);
    EXPECT_EQ(out.end, DownloadEnd::Failed);
}

TEST_F(Download, AddressWithoutAUsableFileNameFailsBeforeAnyRequest) {
    for (const char* path : {"/", "/files/", "/.", "/.."}) {
        auto out = downloadFile(server.url(path), folder, progress, fast);
        EXPECT_EQ(out.end, DownloadEnd::Failed) << path;
    }
    // No connection was ever accepted, so each address was refused before any request was sent.
    EXPECT_EQ(server.requests(), 0);
}

TEST_F(Download, CancelStopsTheTransferAndIsNotSuccess) {
    server.serve("/setup.bin", httpAnswer(installerBytes(4 << 20)));
    progress.cancelAt = 1;
    auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
    EXPECT_EQ(out.end, DownloadEnd::Cancelled);
}

TEST_F(Download, LinkInPlaceOfTheFileIsNotFollowed) {
    const std::string victim = root.string() + "/victim";
    std::ofstream(victim) << "keep";
    // The download's target name already exists as a link to a file outside the folder; the
    // download must fail and the file the link points to must keep its contents.
    fs::create_symlink(victim, folder + "/setup.bin");
    server.serve("/setup.bin", httpAnswer("evil"));
    auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
    EXPECT_EQ(out.end, DownloadEnd::Failed);
    EXPECT_EQ(contents(victim), "keep");
}

TEST_F(Download, FullDiskFails) {
    server.serve("/setup.bin", httpAnswer(installerBytes(200000)));
    // The child process may write only 64 KiB, as on a full disk.
    auto downloadOnAFullDisk = [&] {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; ignored, the write
        // instead fails with an error that downloadFile must report. The 65536-byte limit is below
        // the 200000-byte body.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{65536, 65536};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto out = downloadFile(server.url("/setup.bin"), folder, progress, fast);
        bool writeFailed = out.end == DownloadEnd::Failed && out.why.starts_with("cannot write");
        // _Exit ends the child at once, and its exit code alone tells the parent whether the write
        // failure was reported.
        std::_Exit(writeFailed ? 0 : 1);
    };
    // The threadsafe style runs the death test in a freshly started copy of the test binary
    // instead of a plain fork, since the server already runs a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(downloadOnAFullDisk(), ::testing::ExitedWithCode(0), "");
}

TEST(DownloadFolder, IsPrivateAndRefusesALink) {
    const fs::path root = fs::temp_directory_path() / ("qm-folder-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "elsewhere");
    auto made = privateDownloadFolder(root.string());
    ASSERT_TRUE(made.ok()) << made.error();
    struct stat st {};
    // lstat checks the folder entry itself rather than anything a link would lead to.
    ASSERT_EQ(::lstat(made->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(privateDownloadFolder(root.string()).ok()) << "an existing folder is reused";

    fs::remove_all(*made);
    // The private folder is swapped for a link to another directory, and asking for the folder
    // again must then fail.
    fs::create_directory_symlink(root / "elsewhere", *made);
    EXPECT_FALSE(privateDownloadFolder(root.string()).ok());
    fs::remove_all(root);
}

TEST(FetchText, ReadsASmallBodyWhole) {
    LoopbackHttp server;
    server.serve("/version.txt", httpAnswer("0.3 0.1\r\n"));
    auto body = fetchText(server.url("/version.txt"), 4096, fast);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(*body, "0.3 0.1\r\n");
}

TEST(FetchText, RefusesWhatIsNotASmallSuccessfulBody) {
    LoopbackHttp server;
    // The limit passed is 4096, so the 5000-byte body is too large; the 404 page carries a
    // valid-looking body, and the stalled answer sends 3 of 9 bytes and then waits.
    server.serve("/big.txt", httpAnswer(std::string(5000, '1')));
    server.serve("/missing.txt", httpAnswer("0.3 0.1", 404));
    server.serve("/stalled.txt", {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n0.3", true});
    for (const char* path : {"/big.txt", "/missing.txt", "/stalled.txt"})
        EXPECT_FALSE(fetchText(server.url(path), 4096, fast).ok()) << path;
    EXPECT_FALSE(fetchText("file:///etc/hostname", 4096, fast).ok()) << "only http and https";
    EXPECT_FALSE(fetchText("not an address", 4096, fast).ok());
}

}  // namespace
}  // namespace qm
