/*
 * Reads the program's settings. A Settings object holds a ConfigSource and a cache. The first read
 * of any setting loads the configuration, merged over the defaults. Each setting is found by its
 * section and key once, converted where needed and kept for later reads. The process-wide Settings
 * takes its source from processSource, which setConfigSource can replace until the first read.
 * checkSettings reads every setting, so a bad value fails at once instead of at its first use.
 */
#include "session/config.h"

#include <array>
#include <mutex>
#include <optional>

#include "codec/xmlrpc_text.h"
#include "session/config_file.h"

namespace qm {
namespace {

// A value computed by the first caller and then shared; a computation that throws leaves it
// unset, so the next use fails the same way.
template <class T>
class Once {
public:
    template <class Make>
    const T& get(Make&& make) {
        // Concurrent first callers wait for the one running make. value_ is never reset, so the
        // returned reference stays valid as long as the Once.
        std::call_once(flag_, [&] { value_.emplace(make()); });
        return *value_;
    }

private:
    std::once_flag flag_;
    std::optional<T> value_;
};

// Each enumerator indexes kPlaces and the cache arrays, so its position here must match its entry
// in kPlaces. SettingCount sizes them all.
enum Setting : std::size_t {
    ServerHost, ServerPort, ServerLocalHost, ServerLocalPort, ServerDomain, ServerResource,
    ServerComponent, ServerNs, ServerPing, ServerVersionUrl, ServerExeUrl, ServerRegUrl,
    ServerDownloadUrl,
    StringsTitle, StringsSignIn, StringsSignOut, StringsCheckForUpdatesNow, StringsAbout,
    StringsExit, StringsHide, StringsShow, StringsTbiconTip,
    InterfaceTbiconblink, InterfaceIconbundle, InterfaceBlinkPeriod, InterfaceTbBlinkPeriod,
    InterfaceBlinkOnColor, InterfaceNewBillColor, InterfacePaidBillColor,
    InterfaceCancelledBillColor, InterfaceClaimedBillColor, InterfaceMessage, InterfacePrivate,
    InterfaceMyMessage, InterfaceHistoryMessage, InterfaceBillPaid, InterfaceBillClaimed,
    InterfaceBillCancelled, InterfaceBillNew,
    SoundClientOnline, SoundMessage,
    SettingCount
};

struct Place {
    const char* section;
    const char* key;
};

// Entry i holds the section and key of Setting i; for example kPlaces[ServerPort] is server/port.
constexpr std::array<Place, SettingCount> kPlaces = {{
    {"server", "host"}, {"server", "port"}, {"server", "local-host"}, {"server", "local-port"},
    {"server", "domain"}, {"server", "resource"}, {"server", "component"}, {"server", "ns"},
    {"server", "ping"}, {"server", "version-url"}, {"server", "exe-url"}, {"server", "reg-url"},
    {"server", "download-url"},
    {"strings", "title"}, {"strings", "sign-in"}, {"strings", "sign-out"},
    {"strings", "check-for-updates-now"}, {"strings", "about"}, {"strings", "exit"},
    {"strings", "hide"}, {"strings", "show"}, {"strings", "tbicon-tip"},
    {"interface", "tbiconblink"}, {"interface", "iconbundle"}, {"interface", "blink-period"},
    {"interface", "tb-blink-period"}, {"interface", "blink-on-color"},
    {"interface", "new-bill-color"}, {"interface", "paid-bill-color"},
    {"interface", "cancelled-bill-color"}, {"interface", "claimed-bill-color"},
    {"interface", "message"}, {"interface", "private"}, {"interface", "my-message"},
    {"interface", "history-message"}, {"interface", "bill-paid"}, {"interface", "bill-claimed"},
    {"interface", "bill-cancelled"}, {"interface", "bill-new"},
    {"sounds", "client-online"}, {"sounds", "message"},
}};

}  // namespace

// There is one Once per setting for each kind. A port such as ServerPort fills texts[ServerPort]
// and ports[ServerPort], and its integer and colour slots stay empty.
struct Settings::Cache {
    Once<Config> config;
    std::array<Once<std::string>, SettingCount> texts;
    std::array<Once<std::int32_t>, SettingCount> integers;
    std::array<Once<std::uint16_t>, SettingCount> ports;
    std::array<Once<Colour>, SettingCount> colours;
    Once<std::string> exeFileName;
};

Settings::Settings(ConfigSource source)
    : source_(std::move(source)), cache_(std::make_unique<Cache>()) {}

Settings::~Settings() = default;

// Every setting goes through this, so the first read of any setting runs the source, for example
// reading the file.
const Config& Settings::config() const { return cache_->config.get(source_); }

ConfigSource configFile(std::string path) {
    // The file is read each time the source runs and merged over the defaults. Under Once that is
    // the first config() call, or a retry after a failure.
    return [path = std::move(path)] { return mergeConfig(defaultConfig(), readConfigFile(path)); };
}

ConfigSource configText(std::string text) {
    return [text = std::move(text)] {
        auto loaded = parseConfig(text);
        // The parse failure becomes a ConfigError carrying the parser's message.
        if (!loaded) throw ConfigError("Bad configuration: " + loaded.error());
        return mergeConfig(defaultConfig(), *loaded);
    };
}

namespace {

// The process's source, and whether the process's configuration has been asked for.
struct ProcessSource {
    std::mutex mutex;
    // By default the source is a file named config, a relative path that opens from the working
    // directory.
    ConfigSource source = configFile("config");
    bool used = false;
};

ProcessSource& processSource() {
    static ProcessSource p;
    return p;
}

const std::string& text(const Settings& s, Setting id) {
    // Any throw from the lookup leaves this setting's text slot unset.
    return s.cache().texts[id].get(
        [&] { return getVal(getSub(s.config(), kPlaces[id].section), kPlaces[id].key); });
}

// A converted setting: `convert` gives a Result; its failure names the setting.
template <class T, class Convert>
T converted(const Settings& s, std::array<Once<T>, SettingCount>& kept, Setting id,
            Convert convert) {
    // The text is read through its own cache, then converted. A port text that readPort rejects
    // throws ConfigError with a message of the form configuration value "port" of "server",
    // followed by the reason.
    return kept[id].get([&] {
        auto value = convert(text(s, id));
        if (!value)
            throw ConfigError("configuration value \"" + std::string(kPlaces[id].key) + "\" of \"" +
                              kPlaces[id].section + "\": " + value.error());
        return *value;
    });
}

std::int32_t integer(const Settings& s, Setting id) {
    return converted(s, s.cache().integers, id, [](const std::string& t) { return parseInt(t); });
}
std::uint16_t port(const Settings& s, Setting id) {
    return converted(s, s.cache().ports, id, [](const std::string& t) { return readPort(t); });
}
Colour colour(const Settings& s, Setting id) {
    return converted(s, s.cache().colours, id, [](const std::string& t) { return parseColour(t); });
}

struct BillSettings {
    Setting line;
    Setting colour;
};

// Any status other than the three named, such as "new", gets the new-bill line and colour.
BillSettings billSettings(const std::string& status) {
    if (status == "claimed") return {InterfaceBillClaimed, InterfaceClaimedBillColor};
    if (status == "cancelled") return {InterfaceBillCancelled, InterfaceCancelledBillColor};
    if (status == "done") return {InterfaceBillPaid, InterfacePaidBillColor};
    return {InterfaceBillNew, InterfaceNewBillColor};
}

}  // namespace

const Settings& settings() {
    // This lambda becomes the process Settings' source and runs only when a setting is first read.
    // Only then is used set and the current source copied, so setConfigSource still succeeds after
    // settings() until that first read. The copy is called outside the lock.
    static const Settings process([] {
        ProcessSource& p = processSource();
        ConfigSource source;
        {
            std::lock_guard lock(p.mutex);
            p.used = true;
            source = p.source;
        }
        return source();
    });
    return process;
}

bool setConfigSource(ConfigSource source) {
    ProcessSource& p = processSource();
    std::lock_guard lock(p.mutex);
    // Once the configuration has been asked for, the source stays as it is, and false tells the
    // caller.
    if (p.used) return false;
    p.source = std::move(source);
    return true;
}

const std::string& serverHost(const Settings& s) { return text(s, ServerHost); }
std::uint16_t serverPort(const Settings& s) { return port(s, ServerPort); }
const std::string& serverLocalHost(const Settings& s) { return text(s, ServerLocalHost); }
std::uint16_t serverLocalPort(const Settings& s) { return port(s, ServerLocalPort); }
const std::string& serverDomain(const Settings& s) { return text(s, ServerDomain); }
const std::string& serverResource(const Settings& s) { return text(s, ServerResource); }
const std::string& serverComponent(const Settings& s) { return text(s, ServerComponent); }
const std::string& serverNs(const Settings& s) { return text(s, ServerNs); }
std::int32_t serverPing(const Settings& s) { return integer(s, ServerPing); }
const std::string& serverVersionUrl(const Settings& s) { return text(s, ServerVersionUrl); }
const std::string& serverExeUrl(const Settings& s) { return text(s, ServerExeUrl); }
const std::string& exeFileName(const Settings& s) {
    // The file name is derived from the exe URL text and cached in its own slot.
    return s.cache().exeFileName.get([&] { return exeFileNameOf(serverExeUrl(s)); });
}
const std::string& serverRegUrl(const Settings& s) { return text(s, ServerRegUrl); }
const std::string& serverDownloadUrl(const Settings& s) { return text(s, ServerDownloadUrl); }

const std::string& stringsTitle(const Settings& s) { return text(s, StringsTitle); }
const std::string& stringsSignIn(const Settings& s) { return text(s, StringsSignIn); }
const std::string& stringsSignOut(const Settings& s) { return text(s, StringsSignOut); }
const std::string& stringsCheckForUpdatesNow(const Settings& s) {
    return text(s, StringsCheckForUpdatesNow);
}
const std::string& stringsAbout(const Settings& s) { return text(s, StringsAbout); }
const std::string& stringsExit(const Settings& s) { return text(s, StringsExit); }
const std::string& stringsHide(const Settings& s) { return text(s, StringsHide); }
const std::string& stringsShow(const Settings& s) { return text(s, StringsShow); }
const std::string& stringsTbiconTip(const Settings& s) { return text(s, StringsTbiconTip); }

const std::string& interfaceTbiconblink(const Settings& s) { return text(s, InterfaceTbiconblink); }
const std::string& interfaceIconbundle(const Settings& s) { return text(s, InterfaceIconbundle); }
std::int32_t interfaceBlinkPeriod(const Settings& s) { return integer(s, InterfaceBlinkPeriod); }
std::int32_t interfaceTbBlinkPeriod(const Settings& s) { return integer(s, InterfaceTbBlinkPeriod); }
Colour interfaceBlinkOnColor(const Settings& s) { return colour(s, InterfaceBlinkOnColor); }
const std::string& interfaceMessage(const Settings& s) { return text(s, InterfaceMessage); }
const std::string& interfacePrivate(const Settings& s) { return text(s, InterfacePrivate); }
const std::string& interfaceMyMessage(const Settings& s) { return text(s, InterfaceMyMessage); }
const std::string& interfaceHistoryMessage(const Settings& s) {
    return text(s, InterfaceHistoryMessage);
}

const std::string& soundClientOnline(const Settings& s) { return text(s, SoundClientOnline); }
const std::string& soundMessage(const Settings& s) { return text(s, SoundMessage); }

const std::string& billTemplate(const std::string& status, const Settings& s) {
    return text(s, billSettings(status).line);
}
Colour billColour(const std::string& status, const Settings& s) {
    return colour(s, billSettings(status).colour);
}

void checkSettings(const Settings& s) {
    // Each function listed returns a string reference from a Settings, so they fit one list. The
    // numeric and colour reads follow one by one.
    for (auto read : {serverHost, serverLocalHost, serverDomain, serverResource, serverComponent,
                      serverNs, serverVersionUrl, serverExeUrl, exeFileName, serverRegUrl,
                      serverDownloadUrl, stringsTitle, stringsSignIn, stringsSignOut,
                      stringsCheckForUpdatesNow, stringsAbout, stringsExit, stringsHide,
                      stringsShow, stringsTbiconTip, interfaceTbiconblink, interfaceIconbundle,
                      interfaceMessage, interfacePrivate, interfaceMyMessage,
                      interfaceHistoryMessage, soundClientOnline, soundMessage})
        read(s);
    serverPort(s);
    serverLocalPort(s);
    serverPing(s);
    interfaceBlinkPeriod(s);
    interfaceTbBlinkPeriod(s);
    interfaceBlinkOnColor(s);
    // These four statuses reach every branch of billSettings, so every bill line and bill colour
    // setting is read.
    for (const char* status : {"new", "claimed", "cancelled", "done"}) {
        billTemplate(status, s);
        billColour(status, s);
    }
}

}  // namespace qm
