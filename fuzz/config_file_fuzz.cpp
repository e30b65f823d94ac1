// The configuration file as the user may write it: any bytes through the reader. Whatever reads
// must come out as UTF-8 texts, read back the same when written out again, keep every default key
// in its place when merged, and give each setting either a value or a ConfigError.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/utf8.h"
#include "session/config.h"
#include "session/config_file.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A text in the file's syntax, every character as a decimal escape.
void writeText(std::string& out, const std::string& text) {
    auto codes = qm::decodeUTF8(text);
    check(static_cast<bool>(codes));
    out += '"';
    for (char32_t c : *codes) out += "\\" + std::to_string(static_cast<std::uint32_t>(c));
    out += '"';
}

void writeConfig(std::string& out, const qm::Config& config) {
    out += '[';
    for (std::size_t i = 0; i < config.size(); ++i) {
        if (i > 0) out += ',';
        out += "Key ";
        writeText(out, config[i].name);
        if (const auto* val = std::get_if<qm::Val>(&config[i].node)) {
            out += " (Val ";
            writeText(out, val->text);
        } else {
            out += " (Sub ";
            writeConfig(out, std::get<qm::Sub>(config[i].node).keys);
        }
        out += ')';
    }
    out += ']';
}

template <typename Read>
void readSetting(Read read) {
    try {
        (void)read();
    } catch (const qm::ConfigError&) {
    }
}

void readSettings(const qm::Config& merged) {
    qm::Settings s([&merged] { return merged; });
    readSetting([&] { return qm::serverHost(s); });
    readSetting([&] { return qm::serverPort(s); });
    readSetting([&] { return qm::serverLocalHost(s); });
    readSetting([&] { return qm::serverLocalPort(s); });
    readSetting([&] { return qm::serverPing(s); });
    readSetting([&] { return qm::exeFileName(s); });
    readSetting([&] { return qm::stringsTitle(s); });
    readSetting([&] { return qm::interfaceBlinkPeriod(s); });
    readSetting([&] { return qm::interfaceBlinkOnColor(s); });
    readSetting([&] { return qm::soundMessage(s); });
    readSetting([&] { return qm::billTemplate("claimed", s); });
    readSetting([&] { return qm::billColour("done", s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto config = qm::parseConfig(bytes);
    if (!config) return 0;

    std::string written;
    writeConfig(written, *config);
    auto again = qm::parseConfig(written);
    check(again && *again == *config);

    const qm::Config& defaults = qm::defaultConfig();
    const qm::Config merged = qm::mergeConfig(defaults, *config);
    check(merged.size() >= defaults.size() && merged.size() <= defaults.size() + config->size());
    for (std::size_t i = 0; i < defaults.size(); ++i) check(merged[i].name == defaults[i].name);
    readSettings(merged);
    return 0;
}
