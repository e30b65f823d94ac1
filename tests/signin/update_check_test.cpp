/*
 * Tests checkForUpdatesAt against a loopback HTTP server that serves a version file and an
 * installer, using a temporary folder per process, with each message box answered in advance. A
 * table test maps version-file bodies and answers to the result and the boxes shown, with no
 * download. Other tests cover an unreachable file, accepted downloads landing at installerPath,
 * failed downloads and a nested check. actOnUpdate is checked with a fake platform that records
 * process start and exit.
 */
#include "signin/update_check.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui_test.h"
#include "http_server.h"
#include "update_site.h"
#include "platform/platform.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::answerNextDialog;
using test::httpAnswer;
using test::shownDialogs;

const std::string criticalText =
    "You need to obtain the newer version because otherwise you will not be able to sign in.\n"
    "If you press \"Cancel\" the program will be terminated. Ok?";
const std::string optionalText = "Version 0.3 is available.\nDownload (the program will be terminated)?";

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder by process id gives each test process its own root, which TearDown
        // removes.
        root = fs::temp_directory_path() / ("qm-update-" + std::to_string(::getpid()));
        site = test::loopbackUpdateSite(server, root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string installerPath() const {
        // The installer is expected in a subfolder named after the effective user id.
        return root.string() + "/quillmere-" + std::to_string(::geteuid()) + "/setup.bin";
    }

    // The captions and texts of the boxes shown, in order.
    static std::vector<std::pair<std::string, std::string>> boxes() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& d : shownDialogs()) out.emplace_back(d.title, d.message);
        return out;
    }

    test::LoopbackHttp server;
    fs::path root;
    UpdateSite site;
};

using Boxes = std::vector<std::pair<std::string, std::string>>;
const std::pair<std::string, std::string> unableBox{"Error", "Unable to check for updates"};
const std::pair<std::string, std::string> noUpdateBox{"No update", "No new version is available yet"};
const std::pair<std::string, std::string> criticalBox{"Critical update", criticalText};
const std::pair<std::string, std::string> optionalBox{"Update", optionalText};
const std::pair<std::string, std::string> downloadErrorBox{"Error", "Download error"};

TEST_F(UpdateCheck, DecidesFromTheVersionFileWithoutDownloading) {
    struct Case {
        std::string body;
        bool manual;
        std::vector<int> answers;  // the seller's reply to each box, in order
        UpdateResult expected;
        Boxes shown;
    } cases[] = {
        {"0.2.1 0.2.1", false, {}, Continue{}, {}},
        {"0.2.1 0.2.1", true, {wxID_OK}, Continue{}, {noUpdateBox}},
        {"0.2.1.0 0.2\r\n", true, {wxID_OK}, Continue{}, {noUpdateBox}},
        {"0.3 0.1", false, {wxID_NO}, Continue{}, {optionalBox}},
        {"0.3\t0.1\n", true, {wxID_CANCEL}, Continue{}, {optionalBox}},
        {"0.3 0.3", false, {wxID_CANCEL}, Abort{}, {criticalBox}},
        {"0.1 0.3", true, {wxID_CANCEL}, Abort{}, {criticalBox}},
        {"", false, {wxID_OK}, Continue{}, {unableBox}},
        {"0.3", true, {wxID_OK}, Continue{}, {unableBox}},
        {"0.3 0.2 0.1", false, {wxID_OK}, Continue{}, {unableBox}},
        {"0.x 0.1", false, {wxID_OK}, Continue{}, {unableBox}},
        {"0.3 one", false, {wxID_OK}, Continue{}, {unableBox}},
    };
    for (const auto& c : cases) {
        test::clearDialogs();
        server.serve("/version.txt", httpAnswer(c.body));
        for (int id : c.answers) answerNextDialog(id);
        // The body is streamed into failure messages so that a failing row can be identified.
        EXPECT_EQ(checkForUpdatesAt(site, c.manual, nullptr), c.expected) << c.body;
        EXPECT_EQ(boxes(), c.shown) << c.body;
        EXPECT_FALSE(fs::exists(installerPath())) << c.body;
    }
    // One request per row means each check fetched the version file exactly once.
    EXPECT_EQ(server.requests(), static_cast<int>(std::size(cases)));
}

TEST_F(UpdateCheck, AnUnreachableOrFailingVersionFileIsUnableToCheck) {
    server.serve("/version.txt", httpAnswer("0.3 0.1", 404));
    answerNextDialog(wxID_OK);
    EXPECT_EQ(checkForUpdatesAt(site, false, nullptr), UpdateResult{Continue{}});
    // Pointing at an address where the fetch cannot succeed must give the same box and result as a
    // 404.
    site.versionUrl = "http://127.0.0.1:1/version.txt";
    answerNextDialog(wxID_OK);
    EXPECT_EQ(checkForUpdatesAt(site, false, nullptr), UpdateResult{Continue{}});
    EXPECT_EQ(boxes(), (Boxes{unableBox, unableBox}));
}

TEST_F(UpdateCheck, AcceptedUpdateDownloadsTheInstaller) {
    struct Case {
        const char* body;
        int accept;
    } cases[] = {{"0.3 0.1", wxID_YES}, {"0.3 0.3", wxID_OK}};
    for (const auto& c : cases) {
        test::clearDialogs();
        server.serve("/version.txt", httpAnswer(c.body));
        // The 5000-byte body lets the file comparison confirm that the whole installer was
        // written.
        server.serve("/dist/setup.bin", httpAnswer(std::string(5000, 'I')));
        answerNextDialog(c.accept);
        EXPECT_EQ(checkForUpdatesAt(site, false, nullptr), UpdateResult{New{installerPath()}});
        EXPECT_EQ(shownDialogs().size(), 1u) << c.body;
        std::ifstream in(installerPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_EQ(s.str(), std::string(5000, 'I'));
    }
}

// Each row makes the download fail a different way: a 404, a body shorter than its Content-Length,
// a URL ending in a folder, and one ending in "..". A second box then reports the error, after
// which an optional update continues and a critical one aborts.
TEST_F(UpdateCheck, FailedDownloadIsReportedAndNeverNew) {
    struct Case {
        const char* body;
        int accept;
        std::string exeUrl;
        test::HttpAnswer installer;
        UpdateResult expected;
    } cases[] = {
        {"0.3 0.1", wxID_YES, "/dist/setup.bin", httpAnswer("gone", 404), Continue{}},
        {"0.3 0.3", wxID_OK, "/dist/setup.bin", httpAnswer("gone", 404), Abort{}},
        {"0.3 0.1", wxID_YES, "/dist/setup.bin",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"}, Continue{}},
        {"0.3 0.3", wxID_OK, "/dist/", httpAnswer("x"), Abort{}},
        {"0.3 0.1", wxID_YES, "/dist/..", httpAnswer("x"), Continue{}},
    };
    for (const auto& c : cases) {
        test::clearDialogs();
        server.serve("/version.txt", httpAnswer(c.body));
        server.serve("/dist/setup.bin", c.installer);
        site.exeUrl = server.url(c.exeUrl);
        answerNextDialog(c.accept);
        answerNextDialog(wxID_OK);
        EXPECT_EQ(checkForUpdatesAt(site, false, nullptr), c.expected) << c.body << " " << c.exeUrl;
        ASSERT_EQ(shownDialogs().size(), 2u);
        EXPECT_EQ(boxes()[1], downloadErrorBox);
    }
}

TEST_F(UpdateCheck, UnusableTemporaryFolderIsADownloadError) {
    // A plain file where the temporary folder should be leaves the installer nowhere to go.
    std::ofstream(root / "not-a-folder") << "file";
    site.tempRoot = (root / "not-a-folder").string();
    server.serve("/version.txt", httpAnswer("0.3 0.3"));
    answerNextDialog(wxID_OK);
    answerNextDialog(wxID_OK);
    EXPECT_EQ(checkForUpdatesAt(site, false, nullptr), UpdateResult{Abort{}});
    EXPECT_EQ(boxes(), (Boxes{criticalBox, downloadErrorBox}));
}

TEST_F(UpdateCheck, ASecondCheckWhileOneRunsDoesNothing) {
    server.serve("/version.txt", httpAnswer("0.3 0.1"));
    UpdateResult nested = Abort{};
    // The nested check runs while the first check's box is open. It must return Continue at once,
    // without fetching or showing anything.
    answerNextDialog(wxID_NO, [&](wxDialog&) { nested = checkForUpdatesAt(site, true, nullptr); });
    EXPECT_EQ(checkForUpdatesAt(site, true, nullptr), UpdateResult{Continue{}});
    EXPECT_EQ(nested, UpdateResult{Continue{}});
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(shownDialogs().size(), 1u);
}

// Continue does nothing. New starts the installer with a one-element argv, keeping the path's
// space, and then cleans up and exits even though the start failed. Abort cleans up and exits
// without starting anything.
TEST(ActOnUpdate, StartsTheInstallerThenCleansUpAndExits) {
    std::vector<std::string> steps;
    Platform fake = platform();
    fake.startProcess = [&](const std::vector<std::string>& argv) {
        steps.push_back("start " + std::to_string(argv.size()) + " " + argv.at(0));
        return false;  // an installer that fails to start changes nothing
    };
    fake.exitProcess = [&](int status) { steps.push_back("exit " + std::to_string(status)); };
    PlatformSwap swap(fake);
    auto beforeExit = [&] { steps.push_back("clean up"); };

    actOnUpdate(Continue{}, beforeExit);
    EXPECT_TRUE(steps.empty());

    actOnUpdate(New{"/tmp/a folder/setup.bin"}, beforeExit);
    EXPECT_EQ(steps, (std::vector<std::string>{"start 1 /tmp/a folder/setup.bin", "clean up", "exit 0"}));

    steps.clear();
    actOnUpdate(Abort{}, beforeExit);
    EXPECT_EQ(steps, (std::vector<std::string>{"clean up", "exit 0"}));
}

}  // namespace
}  // namespace qm
