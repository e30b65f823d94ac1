/*
 * Builds a throwaway Prosody instance. The constructor makes a temporary directory, gets a
 * certificate from the test authority, picks two distinct loopback ports and writes a Lua
 * configuration. start() then launches prosody in the foreground as a ChildProcess and waits until
 * both ports accept. registerUser runs prosodyctl against the same configuration and checks that
 * the account file appeared. stop() and the destructor end the process group, and the destructor
 * also deletes the directory and everything in it.
 */
#include "prosody_server.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#ifndef QM_PROSODY_MODULES
#error "QM_PROSODY_MODULES must name the folder of the test server's modules"
#endif

namespace qm::test {

namespace fs = std::filesystem;

namespace {

// Quotes a string as a Lua double-quoted literal, escaping only the quote and the backslash; for
// a"b it yields "a\"b", quotes included. Newlines and other control characters are copied as they
// are.
std::string luaText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "qm-prosody-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory with owner-only
    // access, so pattern becomes the new path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

bool ProsodyServer::installed() {
    // python3 is checked as well, for the component, although the server itself needs only the
    // first two.
    return onPath("prosody") && onPath("prosodyctl") && onPath("python3");
}

ProsodyServer::ProsodyServer(const TestAuthority& authority, std::string domain,
                             std::string component)
    : dir_(makeTempDir()), domain_(std::move(domain)), component_(std::move(component)) {
    // The certificate files live in the authority's directory, so the authority must outlive this
    // server.
    CertificateFiles cert = authority.issue(domain_);
    fs::create_directories(dir_ + "/data");
    fs::create_directories(dir_ + "/certs");
    clientPort_ = freeLoopbackPort();
    componentPort_ = freeLoopbackPort();
    while (componentPort_ == clientPort_) componentPort_ = freeLoopbackPort();
    config_ = dir_ + "/prosody.cfg.lua";
    std::ofstream cfg(config_);
    cfg << "daemonize = false\n"
        << "run_as_root = true\n"
        << "pidfile = " << luaText(dir_ + "/prosody.pid") << "\n"
        << "data_path = " << luaText(dir_ + "/data") << "\n"
        << "plugin_paths = { " << luaText(QM_PROSODY_MODULES) << " }\n"
        << "interfaces = { \"127.0.0.1\" }\n"
        << "local_interfaces = { \"127.0.0.1\" }\n"
        << "component_interfaces = { \"127.0.0.1\" }\n"
        << "c2s_ports = { }\ns2s_ports = { }\nhttp_ports = { }\nhttps_ports = { }\n"
        << "legacy_ssl_ports = { }\n"
        << "c2s_direct_tls_ports = { " << clientPort_ << " }\n"
        << "component_ports = { " << componentPort_ << " }\n"
        << "authentication = \"internal_plain\"\n"
        << "storage = \"internal\"\n"
        << "c2s_require_encryption = false\n"
        << "modules_enabled = { \"qm_login\" }\n"
        << "modules_disabled = { \"s2s\", \"offline\" }\n"
        << "log = { { levels = { min = \"info\" }, to = \"file\", filename = "
        << luaText(dir_ + "/prosody.log") << " } }\n"
        << "certificates = " << luaText(dir_ + "/certs") << "\n"
        << "ssl = { certificate = " << luaText(cert.certFile) << ", key = " << luaText(cert.keyFile)
        << " }\n"
        << "VirtualHost " << luaText(domain_) << "\n"
        << "Component " << luaText(component_) << "\n"
        << "  component_secret = " << luaText(secret_) << "\n";
    // The stream state is checked once after all the writes, which catches a failed open as well
    // as a failed write.
    if (!cfg) throw std::runtime_error("could not write " + config_);
}

ProsodyServer::~ProsodyServer() {
    stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ProsodyServer::registerUser(const std::string& user, const std::string& password) {
    // prosodyctl's stderr goes to a log in the directory; it is polled up to 1000 times at 10 ms,
    // about ten seconds.
    ChildProcess ctl({"prosodyctl", "--config", config_, "register", user, domain_, password},
                     false, dir_ + "/prosodyctl.log");
    for (int i = 0; i < 1000 && ctl.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ctl.running()) throw std::runtime_error("prosodyctl register did not finish");
    // Success is judged by the account file under data/<domain>/accounts, not by prosodyctl's exit
    // status.
    if (!fs::exists(dir_ + "/data/" + domain_ + "/accounts/" + user + ".dat"))
        throw std::runtime_error("prosodyctl register did not create " + user);
}

void ProsodyServer::start(std::chrono::milliseconds limit) {
    // A second start while the server runs does nothing.
    if (running()) return;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"prosody", "--config", config_, "-F"}, false,
        dir_ + "/prosody.err");
    // Each port gets the full limit, so the total wait can reach twice limit; on failure the child
    // is destroyed, which stops its group, before the log is read for the message.
    if (!waitAccepting(clientPort_, limit) || !waitAccepting(componentPort_, limit)) {
        process_.reset();
        throw std::runtime_error("prosody did not come up; log:\n" + log());
    }
}

void ProsodyServer::stop() {
    if (process_) process_->stop(std::chrono::milliseconds(3000));
    process_.reset();
}

bool ProsodyServer::running() { return process_ && process_->running(); }

// Returns prosody.log followed by the captured stderr in prosody.err.
std::string ProsodyServer::log() const {
    std::ifstream in(dir_ + "/prosody.log");
    std::stringstream s;
    s << in.rdbuf();
    std::ifstream err(dir_ + "/prosody.err");
    s << err.rdbuf();
    return s.str();
}

}  // namespace qm::test
