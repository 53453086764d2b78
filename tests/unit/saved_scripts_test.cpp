/*
 * Pins down how scripts are kept in scripts.json. SaveScripts writes compact JSON in list order,
 * and LoadScripts reads it back, tolerating damage by keeping the records it can still make out.
 * JsonEscape and JsonUnescape are also tested directly, since exact round trips of names and code
 * depend on them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "store/saved_scripts.h"
#include "printers.h"
#include "temp_data_folder.h"

namespace {

using Scripts = std::vector<SavedScript>;

} // namespace

TEST(SavedScripts, FileTextIsCompactJsonInListOrder) {
    TempDataFolder folder;
    SaveScripts({{L"a", L"x"}, {L"b", L"y"}});
    std::string text = folder.ReadBytes(L"scripts.json");
    EXPECT_EQ(R"([{"name":"a","code":"x"},{"name":"b","code":"y"}])", text);
    // Each record takes 23 bytes; two of them, a comma and two brackets make 49, which leaves no
    // room for a byte order mark or a final line end.
    EXPECT_EQ(49u, text.size());
    SaveScripts({});
    EXPECT_EQ("[]", folder.ReadBytes(L"scripts.json"));
}

TEST(SavedScripts, AwkwardTextReadsBackIdentical) {
    TempDataFolder folder;
    Scripts scripts = {
        {L"say \"hi\"\\", L"alert(\"a\\b\");\n\tif (x) {\r\n}\n"},
        {L"\u00e9\u4e2d\U0001F600", L"\x01\x1f\x7f/<>"},
        {L"", L""},
        {L"trailing backslash \\", L"\\"},
    };
    SaveScripts(scripts);
    EXPECT_EQ(scripts, LoadScripts());
}

TEST(JsonEscape, EscapesControlUnitsQuotesAndBackslashesOnly) {
    EXPECT_EQ(L"\\t\\n\\r\\\"\\\\", JsonEscape(L"\t\n\r\"\\"));
    EXPECT_EQ(L"\\u0001\\u000b\\u000c\\u001f", JsonEscape(L"\x01\x0b\x0c\x1f"));
    EXPECT_EQ(L"/\x7f\u00e9", JsonEscape(L"/\x7f\u00e9"));
    // Built by length, because a plain literal would be taken to end at the NUL.
    EXPECT_EQ(L"\\u0000", JsonEscape(std::wstring(1, L'\0')));
}

TEST(JsonEscape, ControlUnitIsStoredAsSixCharactersAndNonAsciiAsUtf8) {
    TempDataFolder folder;
    SaveScripts({{L"n", L"\x01\u00e9"}});
    EXPECT_EQ("[{\"name\":\"n\",\"code\":\"\\u0001\xC3\xA9\"}]", folder.ReadBytes(L"scripts.json"));
    EXPECT_EQ((Scripts{{L"n", L"\x01\u00e9"}}), LoadScripts());
}

TEST(JsonUnescape, IsLenientWithOddEscapes) {
    // In the last case the four units after the "u" are all taken as digits. A capital letter
    // counts as its code minus 55, so G (71) gives 16, and in the third of four places that makes
    // 16 * 16 = 256.
    struct Case {
        const wchar_t* escaped;
        std::wstring plain;
    } cases[] = {
        {L"\\n\\r\\t", L"\n\r\t"},
        {L"\\u00e9\\u00E9", L"\u00e9\u00e9"},
        {L"\\\"\\\\\\/", L"\"\\/"},
        {L"\\q", L"q"},
        {L"end\\", L"end\\"},
        // Fewer than four units after "\u": both are dropped.
        {L"\\u12", L"12"},
        // Digits are not validated.
        {L"\\u00G0", std::wstring(1, static_cast<wchar_t>(('G' - 55) * 16))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, JsonUnescape(c.escaped)) << ToUtf8(c.escaped);
    }
}

TEST(SavedScripts, MissingEmptyAndDamagedFilesGiveWhatCanBeRead) {
    TempDataFolder folder;
    EXPECT_EQ(Scripts{}, LoadScripts());
    DataFolder();
    // A record counts only when its name and its code are both complete. The reader looks for such
    // pairs and does not insist on valid JSON around them.
    struct Case {
        const char* file;
        Scripts scripts;
    } cases[] = {
        {"", {}},
        {"[]", {}},
        {"\xEF\xBB\xBF[{\"name\":\"a\",\"code\":\"x\"}]", {{L"a", L"x"}}},
        // No brackets, text between records, spaces: still the records.
        {"{\"name\" : \"a\", \"code\" : \"x\"} junk {\"name\":\"b\",\"code\":\"y\"}",
         {{L"a", L"x"}, {L"b", L"y"}}},
        // The last record lacks the closing quote of its code: the earlier records stay.
        {"[{\"name\":\"a\",\"code\":\"x\"},{\"name\":\"b\",\"code\":\"y}]", {{L"a", L"x"}}},
        // Cut inside the second name.
        {"[{\"name\":\"a\",\"code\":\"x\"},{\"name\":\"b", {{L"a", L"x"}}},
        // A name without a code after it.
        {"[{\"name\":\"a\",\"code\":\"x\"},{\"name\":\"b\"}]", {{L"a", L"x"}}},
        {"not json at all", {}},
    };
    for (const Case& c : cases) {
        folder.WriteBytes(L"scripts.json", c.file);
        EXPECT_EQ(c.scripts, LoadScripts()) << c.file;
    }
}
