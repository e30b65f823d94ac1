// The configuration: its defaults, look-ups, conversions, file syntax and merge, and the
// accessors over them.
#include "session/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "session/config_file.h"
#include "session/version.h"

namespace qm {
namespace {

// Build a Key holding a single value text or a section of keys.
Key val(std::string name, std::string text) { return Key{std::move(name), Val{std::move(text)}}; }
Key sub(std::string name, Config keys) { return Key{std::move(name), Sub{std::move(keys)}}; }

// A scratch directory for configuration files, removed afterwards.
class ConfigFiles : public ::testing::Test {
protected:
    // mkdtemp overwrites the XXXXXX in place, hence the writable buffer; a null return means no
    // directory was made, and ASSERT stops the test there.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-config-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    // Removes the directory together with any file written into it.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Always writes the same path, so each call replaces the previous file. Binary mode keeps
    // bytes such as \xE9 exactly as given.
    std::string write(const std::string& bytes) {
        std::string path = dir_ + "/config";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

// An empty configuration merges to the defaults, so each accessor returns its built-in value; the
// domain defaults to the host.
TEST(ConfigDefaults, AccessorsGiveTheBuiltInValues) {
    Settings s(configText("[]"));
    EXPECT_EQ(s.config(), defaultConfig());
    EXPECT_EQ(serverHost(s), "chat.quillmere.example");
    EXPECT_EQ(serverDomain(s), serverHost(s));
    EXPECT_EQ(serverPort(s), 5223);
    EXPECT_EQ(serverLocalHost(s), "localhost");
    EXPECT_EQ(serverLocalPort(s), 5222);
    EXPECT_EQ(serverPing(s), 60000);
    EXPECT_EQ(serverComponent(s), "rpc.chat.quillmere.example");
    EXPECT_EQ(serverNs(s), "quillmere:notify");
    EXPECT_EQ(exeFileName(s), "quillmere_setup.exe");
    EXPECT_EQ(stringsAbout(s), "About..");
    EXPECT_EQ(stringsTbiconTip(s), "QuillMere");
    EXPECT_EQ(interfaceBlinkPeriod(s), 500);
    EXPECT_EQ(interfaceTbBlinkPeriod(s), 500);
    EXPECT_EQ(interfaceBlinkOnColor(s), 0xC0C0C0u);
    EXPECT_EQ(soundClientOnline(s), "ringin.wav");
    EXPECT_EQ(soundMessage(s), "incoming.wav");
    EXPECT_STREQ(version, "0.2.1");
}

// Only new, claimed, cancelled and done have their own line and colour. Any other status,
// including the empty text and "New" (matching is case-sensitive), falls back to the settings for
// new.
TEST(ConfigDefaults, BillStatusesReadTheirSettingsAndEverythingElseReadsNew) {
    Settings s(configText("[]"));
    struct Row {
        const char* status;
        const char* line;
        Colour colour;
    } rows[] = {
        {"new", "<font color=#006600>Bill %n created</font>", 0xFF0000},
        {"claimed", "<font color=#006600>Bill %n was declared paid by client</font>", 0x000080},
        {"cancelled", "<font color=#006600>Bill %n was cancelled by client</font>", 0x8B4513},
        {"done", "<font color=#006600>Bill %n was paid</font>", 0x008000},
        {"paid", "<font color=#006600>Bill %n created</font>", 0xFF0000},
        {"", "<font color=#006600>Bill %n created</font>", 0xFF0000},
        {"New", "<font color=#006600>Bill %n created</font>", 0xFF0000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(billTemplate(row.status, s), row.line) << row.status;
        EXPECT_EQ(billColour(row.status, s), row.colour) << row.status;
    }
}

// getSub skips the value named "server" and takes the first section, so the third entry is never
// read. Inside that section getVal skips the section named "port" and takes "1" before "2".
// "Server" fails because names are case-sensitive.
TEST(ConfigLookup, FirstEntryOfTheRightKindWins) {
    const Config config = {
        val("server", "not a section"),
        sub("server", {sub("port", {}), val("port", "1"), val("port", "2")}),
        sub("server", {val("port", "3")}),
    };
    EXPECT_EQ(getVal(getSub(config, "server"), "port"), "1");
    EXPECT_THROW(getSub(config, "Server"), ConfigError);
    try {
        getVal(getSub(config, "server"), "host");
        FAIL();
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "configuration value \"host\" not found");
    }
}

// Integer settings are read like XML-RPC integer texts; these are the forms a file is likely to
// hold, read through an accessor.
TEST(ConfigValues, IntegerSettings) {
    // Accepted forms: surrounding spaces, parentheses, hex, exponent and a minus sign. 4294967796
    // is 2^32 + 500, so it wraps to 500. A unit suffix, a plus sign, a fraction and the empty text
    // are refused.
    struct Row {
        const char* text;
        std::int32_t value;
    } good[] = {
        {" 500 ", 500}, {"(500)", 500}, {"0x1F4", 500}, {"5e2", 500}, {"-1", -1},
        {"4294967796", 500},  // taken modulo 2^32
    };
    // Puts the text under interface/blink-period, so each row goes through the file syntax, the
    // merge with the defaults and the accessor.
    auto blinkPeriod = [](const std::string& text) {
        Settings s(configText("[Key \"interface\" (Sub [Key \"blink-period\" (Val \"" + text +
                              "\")])]"));
        return interfaceBlinkPeriod(s);
    };
    for (const Row& row : good) EXPECT_EQ(blinkPeriod(row.text), row.value) << row.text;
    for (const char* bad : {"500ms", "+500", "5.0", ""})
        EXPECT_THROW(blinkPeriod(bad), ConfigError) << bad;
}

TEST(ConfigValues, PortsColoursAndFileNames) {
    // Ports wrap to 16 bits: 70000 − 65536 = 4464, and −1 becomes 65535.
    EXPECT_EQ(readPort("5222"), Result<std::uint16_t>(5222));
    EXPECT_EQ(readPort("70000"), Result<std::uint16_t>(4464));
    EXPECT_EQ(readPort("-1"), Result<std::uint16_t>(65535));
    EXPECT_FALSE(readPort("port"));

    // One or more leading '#' and a trailing space are accepted, and case is ignored; a leading
    // space, trailing junk and a sign are refused. "#FFF" is read as the number 0xFFF, not as a
    // three-digit shorthand.
    for (const char* grey : {"#C0C0C0", "C0C0C0", "##C0C0C0", "#c0c0c0 "})
        EXPECT_EQ(parseColour(grey), Result<Colour>(0xC0C0C0)) << grey;
    EXPECT_EQ(parseColour("#FFF"), Result<Colour>(0x000FFF));
    for (const char* bad : {"red", "#", " #C0C0C0", "#C0C0C0x", "#-1"})
        EXPECT_FALSE(parseColour(bad)) << bad;

    // The file name is the text after the last '/': the whole text when there is no slash, and
    // empty when the text ends in '/'.
    EXPECT_EQ(exeFileNameOf("https://download.quillmere.example/quillmere_setup.exe"),
              "quillmere_setup.exe");
    EXPECT_EQ(exeFileNameOf("setup.exe"), "setup.exe");
    EXPECT_EQ(exeFileNameOf("http://host/dir/"), "");
}

// Whitespace and newlines may stand between any tokens, and any node may be wrapped in extra
// parentheses. A Val text is either a quoted string or a list of single-quoted characters, and the
// empty list gives the empty text.
TEST(ConfigFile, Syntax) {
    const Config blink = {sub("interface", {val("blink-period", "250")})};
    struct Row {
        const char* text;
        Config config;
    } rows[] = {
        {"[]", {}},
        {" \n[ ]\n", {}},
        {"[Key \"interface\" (Sub [Key \"blink-period\" (Val \"250\")])]", blink},
        {"[\n(\nKey\n\"interface\"\n(\nSub\n[\n(\nKey\n\"blink-period\"\n(\nVal\n\"250\"\n)\n)\n]\n)\n)\n]\n",
         blink},
        {"(([Key(\"interface\")((Sub([Key \"blink-period\"(Val(\"250\"))])))]))", blink},
        {"[Key\"a\"(Val\"1\"),Key \"b\" (Val ['x', '\\'', '\"']),Key \"c\" (Val [])]",
         {val("a", "1"), val("b", "x'\""), val("c", "")}},
        {"[Key \"a\" (Sub [Key \"b\" (Sub [Key \"c\" (Val \"deep\")])])]",
         {sub("a", {sub("b", {val("c", "deep")})})}},
    };
    for (const Row& row : rows) {
        auto got = parseConfig(row.text);
        ASSERT_TRUE(got) << row.text << ": " << got.error();
        EXPECT_EQ(*got, row.config) << row.text;
    }
}

// Decimal 233 comes out as the two UTF-8 bytes C3 A9, and a raw byte 233 in the file gives the
// same result. \x and \X read hex, \o and \O read octal, and bare digits read decimal. \& ends a
// number, so \1234\&5 gives code 1234 followed by '5'. A backslash, whitespace and a backslash
// together vanish. 1114111 is the last code point and takes four bytes.
TEST(ConfigFile, TextEscapesComeOutAsUtf8) {
    struct Row {
        const char* escaped;
        std::string text;
    } rows[] = {
        {R"(\n\t\r\a\b\f\v)", "\n\t\r\a\b\f\v"},
        {R"(\\\"\')", "\\\"'"},
        {R"(\233)", "\xC3\xA9"},          // code 233, é
        {"\xE9", "\xC3\xA9"},             // the byte 233 stands for the same character
        {R"(\x41\X41\o101\O101\65)", "AAAAA"},
        {R"(\1234\&5)", "\xD3\x92" "5"},  // \& ends the number before a digit
        {R"(\^@\^A\^_)", std::string("\0\x01\x1F", 3)},
        {R"(\NUL\SOH\SO\DEL\SP)", std::string("\0\x01\x0E\x7F ", 5)},
        {"a\\  \n\t \\b", "ab"},          // a gap joins two lines
        {"line\nbreak", "line\nbreak"},
        {R"(\1114111)", "\xF4\x8F\xBF\xBF"},
    };
    for (const Row& row : rows) {
        // Each escaped text becomes the value of key k in a one-entry configuration.
        auto got = parseConfig("[Key \"k\" (Val \"" + std::string(row.escaped) + "\")]");
        ASSERT_TRUE(got) << row.escaped << ": " << got.error();
        EXPECT_EQ(*got, Config{val("k", row.text)}) << row.escaped;
    }
}

// Refused: empty input, a node without parentheses, lower-case or wrong words, a trailing comma or
// trailing text, unbalanced brackets or quotes, unknown escapes, codes beyond 1114111 or in the
// surrogate range, and character lists that hold more or less than one character. Also refused: a
// kind holding the wrong form, and a comment line.
TEST(ConfigFile, RefusesWhatIsNotExactlyOneConfiguration) {
    for (std::string bad : std::initializer_list<std::string>{
             "",
             "\n",
             "[Key \"a\" Val \"b\"]",                 // the node needs parentheses
             "[key \"a\" (Val \"b\")]",               // words are case-sensitive
             "[Keys \"a\" (Val \"b\")]",
             "[Key \"a\" (Val \"b\"),]",
             "[Key \"a\" (Val \"b\")] x",
             "[Key \"a\" (Val \"b\")",
             "[Key \"a\" ((Val \"b\")]",
             "[Key \"a\" (Val \"b)]",
             "[Key \"a\" (Val \"\\q\")]",               // no such escape
             "[Key \"a\" (Val \"\\1114112\")]",         // beyond the last character
             "[Key \"a\" (Val \"\\55296\")]",           // a surrogate has no UTF-8 form
             "[Key \"a\" (Val \"\\x\")]",
             "[Key \"a\" (Val ['ab'])]",
             "[Key \"a\" (Val [''])]",
             "[Key \"a\" (Val ['\\&'])]",
             "[Key \"a\" (Sub \"b\")]",
             "[Key \"a\" (Val [Key \"b\" (Val \"c\")])]",
             "-- comment\n[]",
         }) {
        EXPECT_FALSE(parseConfig(bad)) << bad.substr(0, 60);
    }
    // Sections nested past any sensible depth are refused, not a stack overflow; parentheses
    // alone cost no depth.
    std::string deep;
    // 100000 nested Sub sections must come back as a refusal rather than recursing without limit.
    for (int i = 0; i < 100000; ++i) deep += "[Key \"a\" (Sub ";
    EXPECT_FALSE(parseConfig(deep + "[]"));
    // 100000 pairs of parentheses around [] are accepted, because only sections count toward the
    // depth.
    EXPECT_TRUE(parseConfig(std::string(100000, '(') + "[]" + std::string(100000, ')')));

    auto failure = parseConfig("[Key \"a\" Val \"b\"]");
    ASSERT_FALSE(failure);
    // Offsets count from 0: "[Key \"a\" " takes bytes 0 to 8, so byte 9 is the V of a Val that
    // lacks its parenthesis.
    EXPECT_EQ(failure.error(), "no configuration can be read at byte 9");
}

// The rows below show how the merge works. A value replaces the first entry of its name in place,
// so a second "port" stays as "first only". Within the overlay the later text of a name wins and
// leaves one entry. Names are case-sensitive, so "Server" is appended as a new section. A change
// of kind also replaces in place.
TEST(ConfigMerge, EntriesReplaceInPlaceSectionsMergeNewNamesAppend) {
    const Config base = {
        sub("server", {val("host", "h"), val("port", "1"), val("port", "first only")}),
        sub("strings", {val("title", "T")}),
        val("plain", "p"),
    };
    struct Row {
        const char* what;
        Config over;
        Config merged;
    } rows[] = {
        {"nothing", {}, base},
        {"one value of a section",
         {sub("server", {val("port", "2")})},
         {sub("server", {val("host", "h"), val("port", "2"), val("port", "first only")}),
          sub("strings", {val("title", "T")}), val("plain", "p")}},
        {"later text of a name wins",
         {sub("strings", {val("title", "A"), val("title", "B")})},
         {base[0], sub("strings", {val("title", "B")}), val("plain", "p")}},
        {"new key appended inside its section, new section at the end",
         {sub("strings", {val("extra", "e")}), sub("Server", {val("port", "9")})},
         {base[0], sub("strings", {val("title", "T"), val("extra", "e")}), val("plain", "p"),
          sub("Server", {val("port", "9")})}},
        {"a section becomes a value and a value a section",
         {val("server", "gone"), sub("plain", {val("x", "y")})},
         {val("server", "gone"), base[1], sub("plain", {val("x", "y")})}},
    };
    // base is compared unchanged for "nothing", so merging an empty overlay returns the base as it
    // is.
    for (const Row& row : rows) EXPECT_EQ(mergeConfig(base, row.over), row.merged) << row.what;
}

// A missing file, or a directory where the file should be, gives the defaults, and so does the
// file "[]". An unparseable file does not fail at construction. Instead every use of an accessor
// throws, including the second.
TEST_F(ConfigFiles, MissingFileOrFolderMeansDefaultsAndABadFileIsFatal) {
    EXPECT_EQ(configFile(dir_ + "/absent")(), defaultConfig());
    EXPECT_EQ(configFile(dir_)(), defaultConfig());  // a folder cannot be read as the file
    EXPECT_EQ(configFile(write("[]"))(), defaultConfig());

    for (const char* bad : {"", "\n", "[Key"}) {
        Settings s(configFile(write(bad)));
        EXPECT_THROW(serverHost(s), ConfigError) << bad;
        EXPECT_THROW(serverHost(s), ConfigError) << "a second use fails the same way";
    }
}

TEST_F(ConfigFiles, FileOverridesOnlyTheKeysItGives) {
    // The file is merged over the defaults: port 70000 wraps to 4464, and host keeps its default.
    // "setup" has no slash, so it is itself the file name. The later blink-period, 100, wins in
    // the merge, unlike getVal's first-entry rule. The raw byte E9 becomes C3 A9.
    Settings s(configFile(write(
        "[Key \"server\" (Sub [Key \"port\" (Val \"70000\"), Key \"exe-url\" (Val \"setup\")]),\n"
        " Key \"interface\" (Sub [Key \"blink-period\" (Val \"250\"),"
        " Key \"blink-period\" (Val \"100\"), Key \"blink-on-color\" (Val \"#FFF\")]),\n"
        " Key \"strings\" (Sub [Key \"title\" (Val \"Caf\xE9\")])]")));
    EXPECT_EQ(serverPort(s), 4464);
    EXPECT_EQ(serverHost(s), "chat.quillmere.example");
    EXPECT_EQ(exeFileName(s), "setup");
    EXPECT_EQ(interfaceBlinkPeriod(s), 100);
    EXPECT_EQ(interfaceBlinkOnColor(s), 0x000FFFu);
    EXPECT_EQ(stringsTitle(s), "Caf\xC3\xA9");
}

// A setting turned into the wrong kind, or given a text that does not convert, fails only the
// accessors that read it, at their first use, with a text that names it.
TEST(ConfigAccessors, BadSettingsFailAtTheirOwnFirstUse) {
    // Each broken setting fails only its own readers: the title, the taskbar blink period and the
    // done colour read other keys and still work.
    Settings s(configText(
        "[Key \"server\" (Val \"x\"),"
        " Key \"interface\" (Sub [Key \"blink-period\" (Val \"500ms\"),"
        " Key \"new-bill-color\" (Val \"red\"), Key \"message\" (Sub [])])]"));
    EXPECT_EQ(stringsTitle(s), "QuillMere");
    EXPECT_EQ(interfaceTbBlinkPeriod(s), 500);
    EXPECT_EQ(billColour("done", s), 0x008000u);

    // "anything" falls back to the new-bill settings, so it reaches the bad colour "red". Every
    // error text names the key, and where a conversion fails it also names the section and the
    // text.
    struct Row {
        const char* what;
        std::function<void()> use;
        std::string text;
    } rows[] = {
        {"section replaced by a value", [&] { serverLocalPort(s); },
         "configuration section \"server\" not found"},
        {"value replaced by a section", [&] { interfaceMessage(s); },
         "configuration value \"message\" not found"},
        {"integer", [&] { interfaceBlinkPeriod(s); },
         "configuration value \"blink-period\" of \"interface\": Error parsing integer: '500ms'"},
        {"colour", [&] { billColour("anything", s); },
         "configuration value \"new-bill-color\" of \"interface\": not a colour: 'red'"},
    };
    for (const Row& row : rows) {
        try {
            row.use();
            ADD_FAILURE() << row.what << " did not fail";
        } catch (const ConfigError& e) {
            EXPECT_EQ(e.what(), row.text) << row.what;
        }
    }
}

// The check at start-up reaches every setting, also those first used deep inside a handler.
TEST(ConfigAccessors, TheStartUpCheckFailsOnAnUnusableValueOfEverySection) {
    // The defaults pass. Each row breaks one setting in a different place, either as the wrong
    // kind or with a text that does not convert, and the check must reach it.
    EXPECT_NO_THROW(checkSettings(Settings(configText("[]"))));
    const char* rows[] = {
        R"([Key "server" (Sub [Key "exe-url" (Sub [])])])",
        R"([Key "strings" (Sub [Key "sign-out" (Sub [])])])",
        R"([Key "interface" (Sub [Key "blink-on-color" (Val "grey")])])",
        R"([Key "interface" (Sub [Key "history-message" (Sub [])])])",
        R"([Key "interface" (Sub [Key "claimed-bill-color" (Val "#")])])",
        R"([Key "interface" (Sub [Key "bill-cancelled" (Sub [])])])",
        R"([Key "sounds" (Sub [Key "message" (Sub [])])])",
        R"([Key "sounds" (Val "none")])",
    };
    for (const char* bad : rows)
        EXPECT_THROW(checkSettings(Settings(configText(bad))), ConfigError) << bad;
}

// Constructing Settings does not parse yet; the error comes at the first config() call.
TEST(ConfigAccessors, AConfigurationTextThatDoesNotParseIsFatal) {
    Settings s(configText("[Key \"a\" Val \"b\"]"));
    EXPECT_THROW(s.config(), ConfigError);
}

}  // namespace
}  // namespace qm
