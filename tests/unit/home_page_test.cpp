/*
 * Pins down the shortcut list, the helpers that turn a shortcut into a tile, and the finished home
 * page, by comparing text and file bytes exactly. The tests that touch shortcuts write a record
 * file into a temporary data folder, then call LoadShortcuts or BuildHomePage, which read it back
 * from there. Page tests also depend on the global Settings record, which their fixture resets
 * around each test. Expected markup is spelled out as literal strings, so a change to the page's
 * wording, attribute order or style sheet has to be made here too. The last test feeds built pages
 * back through IsHomePageAddress as data: addresses.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "home/home_page.h"
#include "home/shortcuts.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "printers.h"
#include "temp_data_folder.h"

namespace {

// Counts matches by searching again one character past the last hit, so overlapping matches would
// count as well; the tag fragments passed in here cannot overlap themselves.
size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Encodes in two calls: the first, without a buffer, yields the room needed including the ending
// NUL, and the second fills the text and sets length to the characters written without it. The
// resize drops that NUL, which would otherwise end up inside the addresses built from this text.
std::wstring Base64(const std::string& bytes) {
    // Without the NOCRLF flag the API breaks its output into lines, and the address would contain
    // line breaks.
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    DWORD length = 0;
    CryptBinaryToStringW(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &length);
    std::wstring text(length, L'\0');
    CryptBinaryToStringW(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &length);
    text.resize(length);
    return text;
}

// Settings is global to the process, so it is put back to its defaults before and after each test;
// a theme, accent or search engine set by one test would otherwise show up in the next page built.
// The folder member gives every test its own data folder.
class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override { Settings = SettingsRecord{}; }
    void TearDown() override { Settings = SettingsRecord{}; }
    TempDataFolder folder;
};

} // namespace

TEST(Shortcuts, DefaultsAreWrittenOnlyWhenTheFileIsMissing) {
    TempDataFolder folder;
    std::vector<RecordEntry> defaults = LoadShortcuts();
    ASSERT_EQ(6u, defaults.size());
    const wchar_t* names[] = {L"Google", L"YouTube", L"Facebook", L"Gmail", L"Maps", L"Wikipedia"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(names[i], defaults[i].name);
        // Scheme and host only.
        EXPECT_TRUE(defaults[i].url.starts_with(L"https://"));
        EXPECT_EQ(std::wstring::npos, defaults[i].url.find(L'/', 8)) << defaults[i].url;
    }
    // Loading has a side effect: the defaults it returned are now in the file as well.
    EXPECT_EQ(defaults, ReadRecordFile(ShortcutsFileName));

    // An empty file stays empty.
    WriteRecordFile(ShortcutsFileName, {});
    EXPECT_TRUE(LoadShortcuts().empty());
    // Loading must not have written anything either; a user who removed every shortcut does not
    // get the defaults back.
    EXPECT_EQ("", folder.ReadBytes(L"shortcuts.txt"));
}

TEST(Shortcuts, SavingAfterTheFileVanishedKeepsOnlyTheNewShortcut) {
    TempDataFolder folder;
    LoadShortcuts();
    DeleteFileW(folder.File(L"shortcuts.txt").c_str());
    SaveEntry(ShortcutsFileName, -1, L"Mine", L"mine.example");
    EXPECT_EQ((std::vector<RecordEntry>{{L"Mine", L"https://mine.example"}}), LoadShortcuts());
}

TEST(Shortcuts, SavingANewUrlPutsItFirstAndAKnownUrlRenames) {
    TempDataFolder folder;
    LoadShortcuts();
    // Index -1 names no existing tile, so the url decides: this one is already second in the
    // defaults, and the record is renamed in place instead of a seventh being added.
    SaveEntry(ShortcutsFileName, -1, L"Tube", L"https://www.youtube.com");
    std::vector<RecordEntry> list = LoadShortcuts();
    ASSERT_EQ(6u, list.size());
    EXPECT_EQ(L"Tube", list[1].name);
    // An unknown url goes to the front and moves the others down by one. The empty name is filled
    // with "news.example" and the scheme is added to the url.
    SaveEntry(ShortcutsFileName, -1, L"", L"news.example");
    list = LoadShortcuts();
    ASSERT_EQ(7u, list.size());
    EXPECT_EQ((RecordEntry{L"news.example", L"https://news.example"}), list[0]);
    // Editing the second tile without changing its url keeps its place.
    SaveEntry(ShortcutsFileName, 1, L"G", list[1].url);
    EXPECT_EQ(L"G", LoadShortcuts()[1].name);
}

TEST(HtmlEscape, EscapesTheFiveMarkupCharacters) {
    EXPECT_EQ(L"Tom &amp; Jerry&#39;s &lt;b&gt; &quot;x&quot;",
              HtmlEscape(L"Tom & Jerry's <b> \"x\""));
    EXPECT_EQ(L"plain \u00e9", HtmlEscape(L"plain \u00e9"));
    // Text that already looks escaped is escaped again: the ampersand of "&amp;" becomes "&amp;"
    // and the rest stays, so the page shows exactly what was stored.
    EXPECT_EQ(L"&amp;amp;", HtmlEscape(L"&amp;"));
}

// The hash runs over the name followed by the url, multiplying by 31 and adding each character:
// "a" is 97, and "a" with "b" is 97 * 31 + 98 = 3105. The remainder by 10 picks the colour, so
// reordering the palette or changing the hash would recolour existing tiles.
TEST(TileColor, HashesNameAndUrlIntoThePalette) {
    struct Case {
        const wchar_t* name;
        const wchar_t* url;
        std::uint32_t color;
    } cases[] = {
        {L"", L"", 0x4285F4},
        {L"a", L"", 0x00ACC1},                            // 97 % 10 = 7
        {L"a", L"b", 0xFBBC04},                           // 3105 % 10 = 5
        {L"Google", L"https://www.google.com", 0xEA4335}, // wraps past 2^31
        {L"Wikipedia", L"https://www.wikipedia.org", 0x1877F2},
        {L"", L"https://x.example", 0x5F6368},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color, TileColor(c.name, c.url)) << ToUtf8(c.name) << ToUtf8(c.url);
    }
    // Only the concatenation counts.
    EXPECT_EQ(TileColor(L"ab", L"c"), TileColor(L"a", L"bc"));
}

// The host is lowercased and the port and path are dropped before it goes into the query. An empty
// result stands for no icon, and the page then leaves the image out of the tile.
TEST(FaviconUrl, OnlyForUrlsWithAHost) {
    EXPECT_EQ(L"https://www.google.com/s2/favicons?domain=sub.example.org&sz=64",
              FaviconUrl(L"https://Sub.Example.org:8080/x"));
    EXPECT_EQ(L"", FaviconUrl(L"javascript:alert(1)"));
    EXPECT_EQ(L"", FaviconUrl(L"https:///nohost"));
}

TEST_F(HomePageTest, LightPageHasHeadingFormTilesAndScript) {
    WriteRecordFile(ShortcutsFileName, {{L"Tom & Jerry's <b>", L"https://tj.example/?a=1&b=\"2\""},
                                        {L"", L"https://x.example"},
                                        {L"js", L"javascript:alert('<x>')"}});
    std::wstring page = BuildHomePage(false);
    ASSERT_TRUE(page.starts_with(L"<!DOCTYPE html><!--quellis-home "));
    // The first "-->" closes the mark that opens the document; the html element must follow
    // directly after those three characters.
    const size_t markEnd = page.find(L"-->");
    ASSERT_NE(std::wstring::npos, markEnd);
    EXPECT_TRUE(page.substr(markEnd + 3)
                    .starts_with(L"<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                 L"<meta name=\"viewport\" content=\"width=device-width, "
                                 L"initial-scale=1\"><title>Quellis Browser</title><style>"));
    EXPECT_TRUE(page.ends_with(L"</script></body></html>"));
    EXPECT_NE(std::wstring::npos,
              page.find(L"<h1><span class=\"blue\">Quellis</span> Browser</h1>"
                        L"<p class=\"sub\">Fast, simple, lightweight</p>"
                        L"<form class=\"search\" action=\"https://www.google.com/search\" "
                        L"method=\"GET\"><input type=\"text\" name=\"q\" placeholder=\"Search "
                        L"Google or type a URL\" autocomplete=\"off\"><button type=\"submit\" "
                        L"class=\"send\" aria-label=\"Search\">&#10148;</button></form>"
                        L"<div class=\"grid\">"));
    // Hostile name and url reach the page only escaped.
    EXPECT_NE(std::wstring::npos,
              page.find(L"<a class=\"tile\" data-idx=\"0\" href=\"https://tj.example/?a=1&amp;b="
                        L"&quot;2&quot;\"><div class=\"circle\" style=\"background:#00ACC1\">T"
                        L"<img src=\"https://www.google.com/s2/favicons?domain=tj.example&amp;"
                        L"sz=64\" alt=\"\" loading=\"lazy\" "
                        L"onload=\"this.style.visibility='visible'\" onerror=\"this.remove()\">"
                        L"</div>"
                        L"<span>Tom &amp; Jerry&#39;s &lt;b&gt;</span></a>"));
    // This holds for the whole page, so it also requires that the page's own markup has no such
    // tag.
    EXPECT_EQ(std::wstring::npos, page.find(L"<b>"));
    // Empty name: "?" and an empty label, colour from the url alone.
    EXPECT_NE(std::wstring::npos,
              page.find(L"<a class=\"tile\" data-idx=\"1\" href=\"https://x.example\"><div "
                        L"class=\"circle\" style=\"background:#5F6368\">?<img "));
    EXPECT_NE(std::wstring::npos, page.find(L"<span></span></a>"));
    // A javascript: tile has no image.
    EXPECT_NE(std::wstring::npos,
              page.find(L"href=\"javascript:alert(&#39;&lt;x&gt;&#39;)\"><div class=\"circle\" "
                        L"style=\"background:#"));
    // Three tiles but two images: the first two urls have a host, the javascript: one has none.
    EXPECT_EQ(2u, Count(page, L"<img "));
    EXPECT_NE(std::wstring::npos,
              page.find(L"<div class=\"tile\" id=\"addTile\"><div class=\"circle add\">+</div>"
                        L"<span>Add</span></div></div><script>\n"));
    EXPECT_NE(std::wstring::npos, page.find(L"function __qbPost(o)"));
    EXPECT_NE(std::wstring::npos, page.find(L"qb-shortcut-menu"));
    EXPECT_NE(std::wstring::npos, page.find(L"qb-add-shortcut"));
    // Light style sheet with the light accent.
    EXPECT_NE(std::wstring::npos, page.find(L"*{box-sizing:border-box}body{margin:0;font-family:"
                                            L"sans-serif;text-align:center;padding:48px 20px "
                                            L"24px}h1{"));
    EXPECT_NE(std::wstring::npos, page.find(L"h1 .blue{color:#1a73e8}"));
    EXPECT_NE(std::wstring::npos, page.find(L"border-radius:50%;background:#1a73e8;color:#ffffff"));
    // The text up to "text-align" belongs to the dark sheet's body rule, so its absence shows that
    // the two sheets are not both sent.
    EXPECT_EQ(std::wstring::npos, page.find(L"#202124;color:#e8eaed;text-align"));
}

TEST_F(HomePageTest, FirstPageWritesTheSixDefaultsAndAnEmptyFileShowsOnlyAdd) {
    std::wstring page = BuildHomePage(false);
    EXPECT_EQ(6u, Count(page, L"<a class=\"tile\""));
    EXPECT_TRUE(folder.Exists(L"shortcuts.txt"));
    EXPECT_EQ(1u, Count(page, L"id=\"addTile\""));

    // From here the file exists but holds no records, which differs from a missing file: no
    // defaults return, and the Add tile and the script are still there.
    WriteRecordFile(ShortcutsFileName, {});
    page = BuildHomePage(false);
    EXPECT_EQ(0u, Count(page, L"<a class=\"tile\""));
    EXPECT_EQ(1u, Count(page, L"id=\"addTile\""));
    EXPECT_NE(std::wstring::npos, page.find(L"<script>"));
}

TEST_F(HomePageTest, DarkThemeUsesDarkSheetAndDarkAccent) {
    WriteRecordFile(ShortcutsFileName, {});
    Settings.theme = 1;
    // Accent numbers have a dark variant: 5 gives #4ade80 here because the theme is dark.
    Settings.accent = 5;
    std::wstring page = BuildHomePage(false);
    EXPECT_NE(std::wstring::npos, page.find(L"background:#202124;color:#e8eaed;text-align"));
    EXPECT_NE(std::wstring::npos, page.find(L"h1 .blue{color:#4ade80}"));
    EXPECT_NE(std::wstring::npos, page.find(L".circle.add{background:#3c4043;"));
    EXPECT_NE(std::wstring::npos, page.find(L"<title>Quellis Browser</title>"));
}

// The sheet and the accent are chosen separately. Incognito forces the dark sheet, while the
// accent still follows the theme setting, which the fixture left light.
TEST_F(HomePageTest, IncognitoIsDarkEvenInLightThemeButKeepsTheLightAccent) {
    WriteRecordFile(ShortcutsFileName, {});
    Settings.accent = 1;
    std::wstring page = BuildHomePage(true);
    EXPECT_NE(std::wstring::npos, page.find(L"<title>Incognito</title>"));
    EXPECT_NE(std::wstring::npos, page.find(L"background:#202124;color:#e8eaed;text-align"));
    EXPECT_NE(std::wstring::npos, page.find(L"background:#7c3aed;color:#ffffff"));
    EXPECT_NE(std::wstring::npos,
              page.find(L"margin-bottom:16px\">Incognito</div><h1>Quellis Browser</h1>"
                        L"<p class=\"sub\">Incognito tab \u2014 history is not saved in this tab."
                        L"<br>Close the tab to clear its browsing data.</p>"));
    // The pattern matches the heading's span and not a style rule, so the sheet may still define
    // the class while the incognito heading goes without it.
    EXPECT_EQ(std::wstring::npos, page.find(L"class=\"blue\">"));
}

// The engine decides the form's action, the name of the query field and the placeholder together.
// They must change as one: Yahoo expects its query in "p", the other two engines checked here in
// "q".
TEST_F(HomePageTest, SearchBoxFollowsTheEngine) {
    WriteRecordFile(ShortcutsFileName, {});
    Settings.search = 3;
    std::wstring page = BuildHomePage(false);
    EXPECT_NE(std::wstring::npos, page.find(L"action=\"https://search.yahoo.com/search\""));
    EXPECT_NE(std::wstring::npos,
              page.find(L"name=\"p\" placeholder=\"Search Yahoo or type a URL\""));
    Settings.search = 2;
    page = BuildHomePage(false);
    EXPECT_NE(std::wstring::npos, page.find(L"action=\"https://duckduckgo.com/\" method"));
    EXPECT_NE(std::wstring::npos, page.find(L"name=\"q\" placeholder=\"Search DuckDuckGo"));
}

TEST(Shortcuts, AFileThatExistsButCannotBeReadIsNotReplacedByTheDefaults) {
    TempDataFolder folder;
    WriteRecordFile(ShortcutsFileName, {{L"Mine", L"https://mine.example"}});
    // A share mode of 0 makes every other attempt to open the file fail while this handle is open,
    // so the file exists but cannot be read.
    HANDLE holder = CreateFileW(folder.File(L"shortcuts.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    // A failed read gives an empty list for now. Treating it like a missing file would overwrite
    // the user's shortcuts with the defaults.
    EXPECT_TRUE(LoadShortcuts().empty());
    // The handle has to be closed first, or the read on the next line would be refused as well.
    CloseHandle(holder);
    EXPECT_EQ("Mine\thttps://mine.example\n", folder.ReadBytes(L"shortcuts.txt"));
}

TEST_F(HomePageTest, ANulInTheShortcutsFileNeverCutsThePage) {
    CreateDirectoryW(folder.path().c_str(), nullptr);
    // The length is given because the literal contains NULs, at which the plain constructor would
    // stop. The 30 bytes are 3 + 1 + 4 for the name, a tab, 18 + 1 + 1 for the url, and the
    // newline.
    folder.WriteBytes(L"shortcuts.txt", std::string("Bad\0name\thttps://a.example/\0x\n", 30) +
                                            "After\thttps://b.example\n");
    const std::wstring page = BuildHomePage(false);
    // Each NUL becomes U+FFFD, in names and urls alike. A function that takes a NUL-terminated
    // string would see the page end at the first one left in.
    EXPECT_EQ(std::wstring::npos, page.find(L'\0'));
    EXPECT_NE(std::wstring::npos, page.find(L"<span>Bad\uFFFDname</span>"));
    EXPECT_NE(std::wstring::npos, page.find(L"href=\"https://a.example/\uFFFDx\""));
    // The record after the damaged one still gets its tile, under its own index.
    EXPECT_NE(std::wstring::npos, page.find(L"data-idx=\"1\""));
    EXPECT_TRUE(page.ends_with(L"</script></body></html>"));
}

TEST_F(HomePageTest, TooManyShortcutsGiveThePageWithTheFirstTilesThatFit) {
    std::vector<RecordEntry> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(
            {L"Site " + std::to_wstring(i), L"https://s" + std::to_wstring(i) + L".test"});
    WriteRecordFile(ShortcutsFileName, many);

    // Each limit comes with a floor for the tiles, so a page cannot pass by fitting simply because
    // it left nearly all of them out.
    struct Case {
        size_t maxBytes;
        size_t fewestTiles;
    } cases[] = {{COREWEBVIEW2_MAX_NAVIGATE_TO_STRING_BYTES, 5000}, {kHomePageMaxBytes, 800}, {20000, 10}};
    for (const Case& c : cases) {
        const std::wstring page = BuildHomePage(false, c.maxBytes);
        // The limit counts UTF-8 bytes, not wide characters, so the page is converted before it is
        // measured.
        EXPECT_LE(ToUtf8(page).size(), c.maxBytes);
        EXPECT_TRUE(page.ends_with(L"</script></body></html>"));
        EXPECT_NE(std::wstring::npos, page.find(L"id=\"addTile\""));
        // The tiles that are there are the first ones, in order, each for its own record.
        const size_t tiles = Count(page, L"<a class=\"tile\"");
        EXPECT_GE(tiles, c.fewestTiles);
        // Shows that the limit really cut the list; with all 20000 tiles present the checks below
        // would prove nothing.
        EXPECT_LT(tiles, many.size());
        // Indexes start at 0, so with 800 tiles the last is data-idx="799" for s799.test, and 800
        // must not appear. The closing quote keeps a shorter number from matching the start of a
        // longer one.
        EXPECT_NE(std::wstring::npos,
                  page.find(L"data-idx=\"" + std::to_wstring(tiles - 1) + L"\" href=\"https://s" +
                            std::to_wstring(tiles - 1) + L".test\""));
        EXPECT_EQ(std::wstring::npos, page.find(L"data-idx=\"" + std::to_wstring(tiles) + L"\""));
    }
}

// Only a document this run of the browser made as its home page counts as one, in whichever form
// the engine reports a document loaded from a string; no other page can pass for it, however
// closely it copies the page.
TEST_F(HomePageTest, OnlyTheBrowsersOwnHomePageHasAHomePageAddress) {
    const std::wstring page = BuildHomePage(false);
    const std::string utf8 = ToUtf8(page);
    // The mark is 64 characters: 32 of fixed text, then 32 of secret. The assertion below guards
    // the offset; if the opening text changed length, the cut would take the wrong part.
    const std::wstring secret = page.substr(32, 32); // after "<!DOCTYPE html><!--quellis-home "
    ASSERT_EQ(page.substr(0, 32), L"<!DOCTYPE html><!--quellis-home ");
    std::wstring forged = page;
    // Changes one character of the secret and is sure to differ: a '0' becomes '1', anything else
    // becomes '0'.
    forged[32] = forged[32] == L'0' ? L'1' : L'0';
    // An address counts when its type is text/html and its decoded data begins with the full mark;
    // the rest of the page is not needed. So the first 200 bytes are enough, while 40 bytes hold
    // just 8 characters of the secret and fail. The type is matched without regard to case, and
    // base64, plain and percent-escaped data are all understood.
    const struct {
        const char* what;
        std::wstring url;
        bool home;
    } cases[] = {
        {"the page as the runtime reports it",
         L"data:text/html;charset=utf-8;base64," + Base64(utf8), true},
        {"the incognito page", L"data:text/html;base64," + Base64(ToUtf8(BuildHomePage(true))),
         true},
        {"the page's start, the address in capitals",
         L"DATA:TEXT/HTML;BASE64," + Base64(utf8.substr(0, 200)), true},
        {"the page as plain data", L"data:text/html," + page, true},
        {"the page as percent-escaped data",
         L"data:text/html;charset=utf-8,%3C!DOCTYPE%20html%3E%3C!--quellis-home%20" + secret +
             L"--%3E",
         true},
        {"a typed page that posts the home page's commands",
         L"data:text/html,<script>chrome.webview.postMessage({type:'qb-add-shortcut'})</script>",
         false},
        {"a copy of the page under another secret",
         L"data:text/html;base64," + Base64(ToUtf8(forged)), false},
        {"the mark further in", L"data:text/html,<p></p>" + page, false},
        {"the page as another type", L"data:text/plain;base64," + Base64(utf8), false},
        {"the page as an svg image", L"data:image/svg+xml;base64," + Base64(utf8), false},
        {"damaged base64", L"data:text/html;base64,*!*!" + Base64(utf8), false},
        {"the mark cut short", L"data:text/html;base64," + Base64(utf8.substr(0, 40)), false},
        {"no data at all", L"data:text/html", false},
        {"the home page's own name", HomeUrl, false},
        {"a web page", L"https://example.org/", false},
        {"nothing", L"", false},
    };
    for (const auto& k : cases) {
        // Names the row in a failure message, since the comparison itself would print just true or
        // false.
        SCOPED_TRACE(k.what);
        EXPECT_EQ(IsHomePageAddress(k.url), k.home);
    }
}
