/*
 * Looks up sections and values in a Config by name and holds the built-in defaults that every
 * setting falls back to. getSub and getVal scan linearly and return references into the Config
 * they are given, so a reference stays valid only while that Config is alive and unchanged. A miss
 * is a ConfigError. defaultConfig builds its tree once and returns the same object on every call.
 */
#include "session/config_tree.h"

namespace qm {

// A key that carries the name but holds a value is passed over and the scan goes on, so a later
// section of that name can still be found.
const Config& getSub(const Config& config, const std::string& name) {
    for (const Key& key : config)
        if (key.name == name)
            if (const Sub* sub = std::get_if<Sub>(&key.node)) return sub->keys;
    throw ConfigError("configuration section \"" + name + "\" not found");
}

// Mirror of getSub: a section named "port" ahead of a value "port" is passed over, and the value
// is still returned.
const std::string& getVal(const Config& section, const std::string& name) {
    for (const Key& key : section)
        if (key.name == name)
            if (const Val* val = std::get_if<Val>(&key.node)) return val->text;
    throw ConfigError("configuration value \"" + name + "\" not found");
}

namespace {

Key val(std::string name, std::string text) { return Key{std::move(name), Val{std::move(text)}}; }
Key sub(std::string name, Config keys) { return Key{std::move(name), Sub{std::move(keys)}}; }

}  // namespace

// A function-local static is initialised once, even when first reached from several threads, and
// lives to the end of the program, so the reference may be kept. Every entry is a text converted
// by whatever reads it; the per-status bill entries are named bill-<status> and
// <status>-bill-color.
const Config& defaultConfig() {
    static const Config defaults = {
        sub("server",
            {
                val("host", "chat.quillmere.example"),
                val("port", "5223"),
                val("domain", "chat.quillmere.example"),
                val("version-url", "https://download.quillmere.example/version.txt"),
                val("exe-url", "https://download.quillmere.example/quillmere_setup.exe"),
                val("reg-url", "https://www.quillmere.example/register"),
                val("download-url", "https://www.quillmere.example/download"),
                val("component", "rpc.chat.quillmere.example"),
                val("resource", "gui"),
                val("ns", "quillmere:notify"),
                val("local-host", "localhost"),
                val("local-port", "5222"),
                val("ping", "60000"),
            }),
        sub("strings",
            {
                val("title", "QuillMere"),
                val("check-for-updates-now", "Check for Updates Now"),
                val("about", "About.."),
                val("exit", "Exit"),
                val("sign-in", "Sign In"),
                val("sign-out", "Sign Out"),
                val("hide", "Hide"),
                val("show", "Show"),
                val("tbicon-tip", "QuillMere"),
            }),
        sub("interface",
            {
                val("tbiconblink", "emptyicon"),
                val("iconbundle", "aaaaaaaa"),
                val("blink-period", "500"),
                val("tb-blink-period", "500"),
                val("blink-on-color", "#C0C0C0"),
                val("new-bill-color", "#FF0000"),
                val("paid-bill-color", "#008000"),
                val("cancelled-bill-color", "#8B4513"),
                val("claimed-bill-color", "#000080"),
                val("message", "<font color=#7F0000>%n</font> %t"),
                val("private", "<font color=#7F0000>%n</font><font color=#606060> %t</font>"),
                val("my-message", "<font color=#00007F>%n</font> %t"),
                val("history-message",
                    "<font color=#707070>%n</font> <font color=#909090>%t</font>"),
                val("bill-paid", "<font color=#006600>Bill %n was paid</font>"),
                val("bill-claimed",
                    "<font color=#006600>Bill %n was declared paid by client</font>"),
                val("bill-cancelled", "<font color=#006600>Bill %n was cancelled by client</font>"),
                val("bill-new", "<font color=#006600>Bill %n created</font>"),
            }),
        sub("sounds",
            {
                val("client-online", "ringin.wav"),
                val("message", "incoming.wav"),
            }),
    };
    return defaults;
}

}  // namespace qm
