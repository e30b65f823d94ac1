/*
 * Builds the desk that the program runs against. The constructor starts a Prosody server with one
 * registered user, attaches the service component, serves a version file and writes a "config"
 * naming all of them. start launches the program in that folder and keeps the main window's id in
 * frame_. openLogin needs that id, so start must run first.
 */
#include "local_desk.h"

#include <cstdlib>
#include <fstream>

#include "desktop.h"
#include "session/version.h"

namespace qm::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

LocalDesk::LocalDesk(std::string program, fs::path folder)
    : program_(std::move(program)), folder_(std::move(folder)) {
    server_.registerUser("alice", "secret");
    server_.start();
    service_ = std::make_unique<ServiceComponent>(server_, "quillmere:notify");
    // Both words are this build's version, so latest and minimum equal the program's own and the
    // update check offers nothing.
    updates_.serve("/version.txt",
                   httpAnswer(std::string(qm::version) + " " + qm::version + "\n"));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "config")
        << "[Key \"server\" (Sub [Key \"host\" (Val \"localhost\"), Key \"port\" (Val \""
        << server_.clientPort() << "\"), Key \"domain\" (Val \"localhost\"), Key \"component\" "
        << "(Val \"rpc.localhost\"), Key \"local-port\" (Val \"" << freeLoopbackPort()
        << "\"), Key \"version-url\" (Val \"" << updates_.url("/version.txt")
        << "\"), Key \"exe-url\" (Val \"" << updates_.url("/quillmere_setup") << "\")])]\n";
    ::setenv("SSL_CERT_FILE", ca_.caFile().c_str(), 1);
}

LocalDesk::~LocalDesk() { stop(); }

std::optional<std::string> LocalDesk::start(std::chrono::milliseconds limit) {
    // The program is started with this as its working folder, where its "config" lies; the change
    // holds for the whole test process.
    fs::current_path(folder_);
    app_ = std::make_unique<ChildProcess>(std::vector<std::string>{program_}, false,
                                          (folder_ / "program.log").string());
    auto frame = waitWindow("^QuillMere$", limit);
    if (frame) frame_ = *frame;
    return frame;
}

std::optional<std::string> LocalDesk::openLogin() {
    pressKeys(frame_, {"space"});
    return waitWindow("^Login$", 5000ms);
}

void LocalDesk::fillLogin(const std::string& login) {
    pressKeys(login, {});
    typeText("alice");
    // Tab moves from the login entry to the password entry.
    pressKeys(login, {"Tab"});
    typeText("secret");
}

}  // namespace qm::test
