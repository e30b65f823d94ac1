#pragma once
// The program's settings: the built-in defaults with the file "config" of the working directory
// merged over them, read at the first use of any setting. Each accessor converts its setting at
// its own first use and keeps the value; a first use from several threads at once still gives
// one value and one file read. A missing setting or a text that does not convert is a
// ConfigError, raised at that first use.
//
// Every accessor reads the process's settings unless given others (tests build their own).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "session/config_tree.h"
#include "session/config_values.h"

namespace qm {

// Where a Settings object gets its configuration (called once, at the first use of a setting).
using ConfigSource = std::function<Config()>;

// The defaults with the file at `path` merged over them; a file that cannot be opened counts as
// none (see readConfigFile).
ConfigSource configFile(std::string path);
// The defaults with `text` (the file syntax) merged over them; a ConfigError if it does not parse.
ConfigSource configText(std::string text);

class Settings {
public:
    explicit Settings(ConfigSource source);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The merged configuration, read from the source once.
    const Config& config() const;

    struct Cache;  // the value each accessor keeps
    Cache& cache() const { return *cache_; }

private:
    ConfigSource source_;
    std::unique_ptr<Cache> cache_;
};

// The process's settings, from "config" in the working directory unless replaced beforehand.
const Settings& settings();
// Replaces the process's configuration source; false (and nothing changes) once the process's
// configuration has been read.
bool setConfigSource(ConfigSource source);

// section "server"
const std::string& serverHost(const Settings& s = settings());
std::uint16_t serverPort(const Settings& s = settings());
const std::string& serverLocalHost(const Settings& s = settings());
std::uint16_t serverLocalPort(const Settings& s = settings());
const std::string& serverDomain(const Settings& s = settings());
const std::string& serverResource(const Settings& s = settings());
const std::string& serverComponent(const Settings& s = settings());
const std::string& serverNs(const Settings& s = settings());
std::int32_t serverPing(const Settings& s = settings());
const std::string& serverVersionUrl(const Settings& s = settings());
const std::string& serverExeUrl(const Settings& s = settings());
const std::string& exeFileName(const Settings& s = settings());
const std::string& serverRegUrl(const Settings& s = settings());
const std::string& serverDownloadUrl(const Settings& s = settings());
// section "strings"
const std::string& stringsTitle(const Settings& s = settings());
const std::string& stringsSignIn(const Settings& s = settings());
const std::string& stringsSignOut(const Settings& s = settings());
const std::string& stringsCheckForUpdatesNow(const Settings& s = settings());
const std::string& stringsAbout(const Settings& s = settings());
const std::string& stringsExit(const Settings& s = settings());
const std::string& stringsHide(const Settings& s = settings());
const std::string& stringsShow(const Settings& s = settings());
const std::string& stringsTbiconTip(const Settings& s = settings());
// section "interface"
const std::string& interfaceTbiconblink(const Settings& s = settings());
const std::string& interfaceIconbundle(const Settings& s = settings());
std::int32_t interfaceBlinkPeriod(const Settings& s = settings());
std::int32_t interfaceTbBlinkPeriod(const Settings& s = settings());
Colour interfaceBlinkOnColor(const Settings& s = settings());
const std::string& interfaceMessage(const Settings& s = settings());
const std::string& interfacePrivate(const Settings& s = settings());
const std::string& interfaceMyMessage(const Settings& s = settings());
const std::string& interfaceHistoryMessage(const Settings& s = settings());
// section "sounds": the wave files' names, relative to the working directory
const std::string& soundClientOnline(const Settings& s = settings());
const std::string& soundMessage(const Settings& s = settings());

// Reads every setting above, so an unusable value is a ConfigError at start-up instead of at its
// first use deep inside a handler, where it would silently stop the handler part-way.
void checkSettings(const Settings& s = settings());

// A bill status's history line template and row colour: "new", "claimed", "cancelled", "done"
// (which reads the "paid" settings); any other status reads those of "new".
const std::string& billTemplate(const std::string& status, const Settings& s = settings());
Colour billColour(const std::string& status, const Settings& s = settings());

}  // namespace qm
