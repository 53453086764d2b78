/*
 * Runs the settings code against a temporary folder and checks both the global Settings record and
 * the INI file behind it. A test may first write raw text to the file; a load then fills the
 * record and a save writes it back. Round-trip tests zero the record between the two, so that what
 * they compare comes from the file and not from memory. The record also holds the file's path, so
 * a load has to run before the path is used. The colour tests need no file and set the theme and
 * accent directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/settings.h"
#include "temp_data_folder.h"

namespace {

// Each test starts from a zeroed record in an empty data folder.
class SettingsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture, and so a new folder, for each test, but Settings is global
    // and would carry one test's values into the next.
    void SetUp() override { Settings = SettingsRecord{}; }
    void TearDown() override { Settings = SettingsRecord{}; }

    // Puts the section header in front, so callers pass key lines alone, each ended by \r\n.
    void WriteIni(const std::string& body) {
        DataFolder();
        folder.WriteBytes(L"settings.ini", "[General]\r\n" + body);
    }
    // The keys of the file in file order.
    std::vector<std::string> Keys() {
        // Cuts the text at each \n and takes what stands before the first equals sign. The section
        // header has none and is skipped. A key keeps its spaces, so a stray line "let b = 2;"
        // would show up as "let b " with the space at its end.
        std::vector<std::string> keys;
        std::string text = Text();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // Without a further line break the count is npos, which takes the rest of the text, so
            // a last line with no ending is read too.
            std::string line = text.substr(start, end == std::string::npos ? end : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            size_t equals = line.find('=');
            if (equals != std::string::npos) {
                keys.push_back(line.substr(0, equals));
            }
        }
        return keys;
    }
    // The file's text, narrowed: the keys and the values these tests look for are ASCII.
    std::string Text() {
        std::string narrow;
        for (wchar_t c : folder.ReadText(L"settings.ini")) {
            narrow += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return narrow;
    }
    std::wstring Value(const wchar_t* key) {
        wchar_t buffer[64] = {};
        GetPrivateProfileStringW(L"General", key, L"<none>", buffer, 64, Settings.iniPath.c_str());
        return buffer;
    }

    TempDataFolder folder;
};

} // namespace

TEST_F(SettingsTest, MissingFileGivesDefaultsAndAFileHoldingOnlyTheSeed) {
    LoadSettings();
    EXPECT_EQ(folder.File(L"settings.ini"), Settings.iniPath);
    EXPECT_EQ(0, Settings.theme);
    EXPECT_FALSE(Settings.desktop);
    EXPECT_TRUE(Settings.adblock);
    EXPECT_TRUE(Settings.fingerprint);
    EXPECT_EQ(100, Settings.zoom);
    EXPECT_EQ(0, Settings.accent);
    EXPECT_EQ(0, Settings.search);
    EXPECT_EQ(0, Settings.startup);
    EXPECT_EQ(L"", Settings.lastjs);
    EXPECT_EQ(L"", Settings.homepage);
    EXPECT_EQ(L"", Settings.downloadfolder);
    EXPECT_NE(0, Settings.fp_seed);
    // The load fills in defaults in memory but writes none of them; just the seed has to be
    // stored, since it could not be worked out again.
    EXPECT_EQ(std::vector<std::string>{"fp_seed"}, Keys());
    EXPECT_EQ(std::to_wstring(Settings.fp_seed), Value(L"fp_seed"));
}

TEST_F(SettingsTest, SeedStaysStableAcrossLoads) {
    LoadSettings();
    std::int32_t seed = Settings.fp_seed;
    // With the record zeroed, the same seed can only come from the file.
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(seed, Settings.fp_seed);
}

// The start reads before the main window's first frame and writes after it: a new data folder
// gets no file until then, and then the very seed the start has been using; a folder that has
// its seed is not written at all.
TEST_F(SettingsTest, TheStartWritesANewFoldersSeedOnlyWhenAskedAndKeepsIt) {
    ReadSettings();
    const std::int32_t seed = Settings.fp_seed;
    EXPECT_NE(0, seed);
    // The path is already known and a seed is in use, but no file exists yet: ReadSettings leaves
    // the writing to SaveDrawnSeed.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Settings.iniPath.c_str()));
    SaveDrawnSeed();
    EXPECT_EQ(std::vector<std::string>{"fp_seed"}, Keys());
    EXPECT_EQ(std::to_wstring(seed), Value(L"fp_seed"));

    const unsigned long long writes = FileWriteCount(Settings.iniPath);
    SaveDrawnSeed(); // nothing more to write
    // Plays a second start in the same folder. The seed now comes from the file, so SaveDrawnSeed
    // has nothing to write and the write count stays the same.
    Settings = SettingsRecord{};
    ReadSettings();
    SaveDrawnSeed();
    EXPECT_EQ(seed, Settings.fp_seed);
    EXPECT_EQ(writes, FileWriteCount(Settings.iniPath));
}

// Zero stands for "no seed", so it can never be kept as one, and text that is not a number is
// treated alike. A negative number is a seed like any other.
TEST_F(SettingsTest, SeedIsRegeneratedOnlyWhenZeroOrNotANumber) {
    struct Case {
        const char* stored;
        bool regenerated;
    } cases[] = {{"0", true}, {"abc", true}, {"-5", false}, {"123456", false}};
    for (const Case& c : cases) {
        WriteIni(std::string("fp_seed=") + c.stored + "\r\n");
        Settings = SettingsRecord{};
        LoadSettings();
        if (c.regenerated) {
            EXPECT_NE(0, Settings.fp_seed) << c.stored;
            // The new seed has to be in the file as soon as the load returns, or the next start
            // would draw another.
            EXPECT_EQ(std::to_wstring(Settings.fp_seed), Value(L"fp_seed")) << c.stored;
        } else {
            EXPECT_EQ(std::stoi(c.stored), Settings.fp_seed);
        }
    }
}

// The rows sit on both sides of the limits: accent goes up to 5, search up to 3, startup up to 2,
// and zoom runs from 50 to 200. A value outside goes back to the default and not to the nearest
// limit, so zoom=201 gives 100, not 200.
TEST_F(SettingsTest, ValuesOutsideTheirRangeFallBack) {
    struct Case {
        const char* line;
        // A pointer to a member lets one loop check a different field in each row.
        int SettingsRecord::*field;
        int expected;
    } cases[] = {
        {"accent=6", &SettingsRecord::accent, 0},   {"accent=-1", &SettingsRecord::accent, 0},
        {"accent=5", &SettingsRecord::accent, 5},   {"search=4", &SettingsRecord::search, 0},
        {"search=3", &SettingsRecord::search, 3},   {"startup=3", &SettingsRecord::startup, 0},
        {"startup=1", &SettingsRecord::startup, 1}, {"startup=2", &SettingsRecord::startup, 2},
        {"zoom=49", &SettingsRecord::zoom, 100},    {"zoom=201", &SettingsRecord::zoom, 100},
        {"zoom=50", &SettingsRecord::zoom, 50},     {"zoom=200", &SettingsRecord::zoom, 200},
        {"zoom=abc", &SettingsRecord::zoom, 100},   {"accent=abc", &SettingsRecord::accent, 0},
    };
    for (const Case& c : cases) {
        // The seed is given so that the load has none to draw and the row's own line is the one
        // thing that varies.
        WriteIni(std::string("fp_seed=7\r\n") + c.line + "\r\n");
        Settings = SettingsRecord{};
        LoadSettings();
        EXPECT_EQ(c.expected, Settings.*c.field) << c.line;
    }
}

TEST_F(SettingsTest, FlagsAndThemeFollowTheirTexts) {
    // The flags are numbers in the file: 0 is off, and 2 turns desktop on just as 1 would.
    WriteIni("fp_seed=7\r\ntheme=Dark\r\ndesktop=2\r\nadblock=0\r\nfingerprint=0\r\n");
    LoadSettings();
    EXPECT_EQ(0, Settings.theme); // only "dark" exactly is dark
    EXPECT_TRUE(Settings.desktop);
    EXPECT_FALSE(Settings.adblock);
    EXPECT_FALSE(Settings.fingerprint);

    WriteIni("fp_seed=7\r\ntheme=dark\r\n");
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(1, Settings.theme);
}

TEST_F(SettingsTest, LongTextIsCutTo8191Units) {
    // The prefix has 8 characters, so the address comes to exactly 9000. The load keeps the first
    // 8191 and drops the last 809 without rejecting the value.
    WriteIni("fp_seed=7\r\nhomepage=https://" + std::string(9000 - 8, 'a') + "\r\n");
    LoadSettings();
    EXPECT_EQ(8191u, Settings.homepage.size());
    EXPECT_TRUE(Settings.homepage.starts_with(L"https://aaa"));
}

TEST_F(SettingsTest, FirstSaveWritesTwelveKeysAfterTheSeedAndLaterSavesKeepTheOrder) {
    LoadSettings();
    Settings.theme = 1;
    Settings.zoom = 125;
    Settings.homepage = L"https://example.org/";
    Settings.downloadfolder = L"C:\\Downloads";
    Settings.lastjs = L"alert(1)";
    Settings.tabrest = 0;
    SaveSettings();
    // The seed leads because the load wrote it before the first save. The twelve other keys follow
    // in the order the save writes them.
    std::vector<std::string> expected = {
        "fp_seed",  "theme",   "desktop", "adblock",        "lastjs",      "accent", "search",
        "homepage", "startup", "zoom",    "downloadfolder", "fingerprint", "tabrest"};
    EXPECT_EQ(expected, Keys());

    // A later save has to change values where they stand. Keys that were removed and added again
    // would move to the end and break the order checked here.
    Settings.accent = 4;
    Settings.lastjs = L"second()";
    SaveSettings();
    EXPECT_EQ(expected, Keys());

    SettingsRecord saved = Settings;
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(saved.fp_seed, Settings.fp_seed);
    EXPECT_EQ(1, Settings.theme);
    EXPECT_EQ(4, Settings.accent);
    EXPECT_EQ(125, Settings.zoom);
    EXPECT_EQ(L"https://example.org/", Settings.homepage);
    EXPECT_EQ(L"C:\\Downloads", Settings.downloadfolder);
    EXPECT_EQ(L"second()", Settings.lastjs);
    EXPECT_EQ(0, Settings.tabrest);
    // The theme is stored as a word, while a flag is stored as a digit.
    EXPECT_EQ(L"dark", Value(L"theme"));
    EXPECT_EQ(L"1", Value(L"adblock"));
}

TEST_F(SettingsTest, ASaveWhoseReplaceFailsLeavesTheFileAsItWas) {
    LoadSettings();
    Settings.theme = 1;
    Settings.zoom = 125;
    Settings.homepage = L"https://kept.example/";
    SaveSettings();
    // The raw bytes are kept, so the comparisons below notice a change in encoding or line ends as
    // well as in values.
    const std::string kept = folder.ReadBytes(L"settings.ini");

    Settings.theme = 0;
    Settings.zoom = 150;
    Settings.homepage = L"https://lost.example/";
    // The checks inside the callback count for nothing if it is never called, so this flag proves
    // that it ran.
    bool replaceTried = false;
    // The callback takes the place of the step that moves the finished copy over the real file.
    // Returning false plays a failed move, after which the old file has to be unchanged and the
    // copy gone.
    SaveSettings([&](const std::wstring& from, const std::wstring& to) {
        replaceTried = true;
        // Every new value is in the copy, none in the file, when the replace step runs.
        EXPECT_EQ(Settings.iniPath, to);
        wchar_t zoom[16] = {};
        GetPrivateProfileStringW(L"General", L"zoom", L"", zoom, 16, from.c_str());
        EXPECT_STREQ(L"150", zoom);
        EXPECT_EQ(kept, folder.ReadBytes(L"settings.ini"));
        return false;
    });
    EXPECT_TRUE(replaceTried);
    EXPECT_EQ(kept, folder.ReadBytes(L"settings.ini"));
    EXPECT_FALSE(folder.Exists(L"settings.ini.new"));

    // Until here the record still holds the values that were not saved. Loading again shows that
    // the next start would get the kept ones.
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(1, Settings.theme);
    EXPECT_EQ(125, Settings.zoom);
    EXPECT_EQ(L"https://kept.example/", Settings.homepage);
}

// The shapes are those a file of one-line values tends to lose: line breaks of both kinds, blank
// first lines, spaces at the ends, quotes around the whole text, and backslashes. One script even
// looks like the file's own extra key.
TEST_F(SettingsTest, LastScriptOfAnyShapeSurvivesSaveAndLoad) {
    const std::wstring scripts[] = {
        L"let a = 1;\nlet b = 2;\nconsole.log(a + b);",
        L"line1\r\nline2\r\n",
        L"\n\nstarts with blank lines",
        L"  indented();  ",
        L"\"quoted\"",
        L"tab\tinside\\ and \\n literally",
        L"x = '\u00e4\u20ac\U0001F600';\n// \u4e2d\u6587",
        L"lastjs_text=1\nfake=2",
        L"",
    };
    LoadSettings();
    // The scripts share one file, so each save also has to clear what the one before it left; the
    // empty script at the end has to come back empty.
    for (const std::wstring& script : scripts) {
        Settings.lastjs = script;
        SaveSettings();
        Settings = SettingsRecord{};
        LoadSettings();
        EXPECT_EQ(script, Settings.lastjs);
        // No line of the script ever becomes a key of its own.
        for (const std::string& key : Keys()) {
            EXPECT_TRUE(key != "fake" && key != "let b " && key != "line2") << key;
        }
    }
}

TEST_F(SettingsTest, OneLineScriptIsWrittenAsAPlainValue) {
    LoadSettings();
    Settings.lastjs = L"document.title = 'x'";
    SaveSettings();
    std::string text = Text();
    // The line ending is part of the search, which shows that the value stops there and is written
    // without quotes.
    EXPECT_NE(std::string::npos, text.find("lastjs=document.title = 'x'\r\n"));
    EXPECT_EQ(std::string::npos, text.find("lastjs_text"));

    // Going back from several lines to one removes the extra key again.
    Settings.lastjs = L"a\nb";
    SaveSettings();
    EXPECT_NE(std::string::npos, Text().find("lastjs=a\r\n"));
    Settings.lastjs = L"c";
    SaveSettings();
    text = Text();
    EXPECT_NE(std::string::npos, text.find("lastjs=c\r\n"));
    EXPECT_EQ(std::string::npos, text.find("lastjs_text"));
}

TEST_F(SettingsTest, ScriptEditedByHandWinsOverAStaleFullText) {
    LoadSettings();
    // The save leaves "first" under lastjs and both lines under lastjs_text. Editing the former
    // alone makes the two disagree, and the load has to follow the plain value.
    Settings.lastjs = L"first\nsecond";
    SaveSettings();
    // Someone changes the one-line value without knowing the extra key.
    WritePrivateProfileStringW(L"General", L"lastjs", L"edited()", Settings.iniPath.c_str());
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(L"edited()", Settings.lastjs);
}

// The accent picks the row and the theme its light or dark colour. An index outside the table,
// such as 9 or -3, gives the first row's colour for the current theme.
TEST_F(SettingsTest, AccentColoursFollowThemeAndIndex) {
    Settings.accent = 2;
    EXPECT_EQ(RGB(0x00, 0x96, 0x88), AccentColor());
    Settings.theme = 1;
    EXPECT_EQ(RGB(0x4D, 0xB6, 0xAC), AccentColor());
    Settings.accent = 9;
    EXPECT_EQ(RGB(0x8A, 0xB4, 0xF8), AccentColor());
    Settings.accent = -3;
    Settings.theme = 0;
    EXPECT_EQ(RGB(0x1A, 0x73, 0xE8), AccentColor());
    EXPECT_STREQ(L"Orange", AccentColors[3].name);
}

TEST_F(SettingsTest, TintBlendsAccentIntoTheBase) {
    // The percentage is the share of the first colour: 100 gives it unchanged and 0 gives the
    // second.
    EXPECT_EQ(RGB(10, 20, 30), BlendColor(RGB(10, 20, 30), RGB(200, 200, 200), 100));
    EXPECT_EQ(RGB(200, 200, 200), BlendColor(RGB(10, 20, 30), RGB(200, 200, 200), 0));
    // (255 * 33 + 0 * 67) / 100 = 84 with integer division.
    EXPECT_EQ(RGB(84, 0, 84), BlendColor(RGB(255, 0, 255), RGB(0, 0, 0), 33));

    // Worked out for red: (26 * 16 + 255 * 84) / 100 = 21836 / 100 = 218. Green and blue come to
    // 232 and 251, a pale blue.
    Settings.accent = 0;
    Settings.theme = 0;
    // Light: #1A73E8 at 16 % over #FFFFFF.
    EXPECT_EQ(RGB((0x1A * 16 + 255 * 84) / 100, (0x73 * 16 + 255 * 84) / 100,
                  (0xE8 * 16 + 255 * 84) / 100),
              AccentTint());
    Settings.theme = 1;
    Settings.accent = 7; // out of range: the first row
    // The dark tint takes 26 % of the accent over #202124. Red is (138 * 26 + 32 * 74) / 100 =
    // 5956 / 100 = 59, and green and blue come to 71 and 91.
    EXPECT_EQ(RGB((0x8A * 26 + 0x20 * 74) / 100, (0xB4 * 26 + 0x21 * 74) / 100,
                  (0xF8 * 26 + 0x24 * 74) / 100),
              AccentTint());
}

TEST_F(SettingsTest, EveryFieldSurvivesSaveAndLoadWhateverItsText) {
    LoadSettings();
    // Starts from the loaded record to keep the file's path and the drawn seed. The values set
    // below differ from the defaults, so a field that was not saved would show.
    SettingsRecord wanted = Settings;
    wanted.theme = 1;
    wanted.desktop = true;
    wanted.adblock = false;
    // Cyrillic letters, a character that takes two wide units on Windows, and a line break go
    // through the script's two-key form together.
    wanted.lastjs = L"document.title = '\u042e\u0440\u0438\u0439 \U0001F600';\nreturn 1";
    wanted.accent = 3;
    wanted.search = 2;
    wanted.homepage = L"https://\u4f8b\u3048.example/\u00e9t\u00e9?q=\u0436";
    wanted.startup = 1;
    wanted.zoom = 175;
    wanted.downloadfolder = L"C:\\Users\\\u042e\u0440\u0438\u0439\\D";
    wanted.fingerprint = false;
    Settings = wanted;
    SaveSettings();

    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(wanted.theme, Settings.theme);
    EXPECT_EQ(wanted.desktop, Settings.desktop);
    EXPECT_EQ(wanted.adblock, Settings.adblock);
    EXPECT_EQ(wanted.fp_seed, Settings.fp_seed);
    EXPECT_EQ(wanted.lastjs, Settings.lastjs);
    EXPECT_EQ(wanted.accent, Settings.accent);
    EXPECT_EQ(wanted.search, Settings.search);
    EXPECT_EQ(wanted.homepage, Settings.homepage);
    EXPECT_EQ(wanted.startup, Settings.startup);
    EXPECT_EQ(wanted.zoom, Settings.zoom);
    EXPECT_EQ(wanted.downloadfolder, Settings.downloadfolder);
    EXPECT_EQ(wanted.fingerprint, Settings.fingerprint);
    // Other readers of the file see the same text through the profile functions.
    EXPECT_EQ(L"C:\\Users\\\u042e\u0440\u0438\u0439\\D", Value(L"downloadfolder"));
}

TEST_F(SettingsTest, AnExistingAnsiFileReadsAsBeforeAndThenKeepsAnyText) {
    // A file written in the ANSI code page, as every earlier version wrote it: each value must
    // read exactly as the profile functions read it from that file.
    const std::string ansi = "fp_seed=7\r\ntheme=dark\r\nzoom=125\r\n"
                             "homepage=https://caf\xE9.example/\r\ndownloadfolder=D:\\M\xFCll\r\n";
    // The bytes E9 and FC are single characters whose meaning depends on the code page of the
    // machine running the test. The expected texts are therefore read from the file by the profile
    // functions and not written out here.
    WriteIni(ansi);
    wchar_t homepage[64] = {};
    wchar_t folderText[64] = {};
    GetPrivateProfileStringW(L"General", L"homepage", L"", homepage, 64,
                             folder.File(L"settings.ini").c_str());
    GetPrivateProfileStringW(L"General", L"downloadfolder", L"", folderText, 64,
                             folder.File(L"settings.ini").c_str());

    LoadSettings();
    EXPECT_EQ(7, Settings.fp_seed);
    EXPECT_EQ(1, Settings.theme);
    EXPECT_EQ(125, Settings.zoom);
    EXPECT_EQ(homepage, Settings.homepage);
    EXPECT_EQ(folderText, Settings.downloadfolder);

    // These letters lie outside the Western code pages, so the save has to store them in another
    // form without harming the folder text that was read from the old bytes.
    Settings.homepage = L"https://\u042e\u0440\u0438\u0439.example/";
    SaveSettings();
    Settings = SettingsRecord{};
    LoadSettings();
    EXPECT_EQ(L"https://\u042e\u0440\u0438\u0439.example/", Settings.homepage);
    EXPECT_EQ(folderText, Settings.downloadfolder);
    EXPECT_EQ(7, Settings.fp_seed);
}
