#include "home/home_page.h"

#include <windows.h>
#include <ntsecapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <cwctype>
#include <random>
#include <string_view>

#include "home/shortcuts.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/markup_text.h"
#include "store/saved_scripts.h"
#include "store/session.h"
#include "store/settings.h"

namespace {

const wchar_t FaviconServiceHost[] = L"www.google.com";

// The name of a meta element every home page has: other pages loaded from strings have none.
const wchar_t kHomePageMark[] = L"quellis-home";

// Drawn once a run: no page can know it, so none can begin with the home page's mark.
const std::wstring& RunSecret() {
    static const std::wstring secret = [] {
        std::uint32_t words[4] = {};
        if (!RtlGenRandom(words, sizeof(words))) {
            std::random_device source;
            for (auto& word : words)
                word = source();
        }
        std::wstring hex;
        wchar_t part[9];
        for (std::uint32_t word : words) {
            swprintf(part, 9, L"%08x", static_cast<unsigned>(word));
            hex += part;
        }
        return hex;
    }();
    return secret;
}

// How every home page begins; the address check reads no further.
const std::wstring& HomePageStart() {
    static const std::wstring start =
        L"<!DOCTYPE html><!--" + std::wstring(kHomePageMark) + L" " + RunSecret() + L"-->";
    return start;
}

// At least the first count bytes of the HTML document a data address holds (fewer when it is
// shorter), or nothing when the address holds no HTML document or its data is damaged.
std::string DataDocumentStart(const std::wstring& url, size_t count) {
    if (ToLower(url.substr(0, 5)) != L"data:")
        return {};
    const size_t comma = url.find(L',');
    if (comma == std::wstring::npos)
        return {};
    const std::wstring header = ToLower(url.substr(0, comma));
    const size_t type = header.find(L';');
    if (header.substr(0, type) != L"data:text/html")
        return {};
    // A home page's address is long: only its start is read.
    const std::wstring_view data = std::wstring_view(url).substr(comma + 1);
    if (header.ends_with(L";base64")) {
        // Whole groups of four characters decode on their own.
        const std::wstring part(data.substr(0, (count + 2) / 3 * 4));
        DWORD size = 0;
        if (part.empty() ||
            !CryptStringToBinaryW(part.c_str(), static_cast<DWORD>(part.size()),
                                  CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
            return {};
        std::string bytes(size, '\0');
        if (!CryptStringToBinaryW(part.c_str(), static_cast<DWORD>(part.size()),
                                  CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(bytes.data()), &size,
                                  nullptr, nullptr))
            return {};
        bytes.resize(size);
        return bytes;
    }
    // Plain data: percent escapes are bytes, any other character stands for its UTF-8.
    std::string bytes;
    for (size_t i = 0; i < data.size() && bytes.size() < count; ++i) {
        const int high = data[i] == L'%' && i + 2 < data.size() ? HexDigitValue(data[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(data[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += ToUtf8(std::wstring(1, data[i]));
        }
    }
    return bytes;
}

// TileColor takes its hash modulo 10, so the size here and that number must stay equal.
const std::uint32_t TilePalette[10] = {0x4285F4, 0xE62117, 0x1877F2, 0xEA4335, 0x34A853,
                                       0xFBBC04, 0x9C27B0, 0x00ACC1, 0xFF7043, 0x5F6368};

// Both variants share every rule and differ only in a few colours; "accent" is filled in.
std::wstring StyleSheet(bool dark, const std::wstring& accent) {
    // Padding and borders count inside the stated widths, which lets the search box be 100% wide
    // with its side padding and still fit the form.
    std::wstring css = L"*{box-sizing:border-box}";
    css += dark ? L"body{margin:0;font-family:sans-serif;background:#202124;color:#e8eaed;"
                  L"text-align:center;padding:48px 20px 24px}"
                : L"body{margin:0;font-family:sans-serif;text-align:center;padding:48px 20px 24px}";
    css += L"h1{font-size:32px;font-weight:600;margin:0 0 6px}";
    css += L"h1 .blue{color:" + accent + L"}";
    css += dark ? L"p.sub{color:#9aa0a6;margin:0 0 28px;font-size:14px}"
                : L"p.sub{color:#5f6368;margin:0 0 28px;font-size:14px}";
    // Positioned so that the send button is placed against the form. In its 52px height the 40px
    // button leaves 6px above and below, matching its 6px from the right; the box's 54px right
    // padding keeps text clear of those 46px.
    css += L"form.search{position:relative;max-width:520px;height:52px;margin:0 auto 36px}";
    css += dark ? L"form.search input[type=text]{display:block;width:100%;height:100%;margin:0;"
                  L"border:1px solid #5f6368;border-radius:26px;padding:0 54px 0 20px;"
                  L"font-size:16px;outline:none;background:#303134;color:#e8eaed}"
                : L"form.search input[type=text]{display:block;width:100%;height:100%;margin:0;"
                  L"border:1px solid #dadce0;border-radius:26px;padding:0 54px 0 20px;"
                  L"font-size:16px;outline:none;box-shadow:0 1px 6px rgba(32,33,36,.12)}";
    css += L"form.search button.send{position:absolute;right:6px;top:50%;"
           L"transform:translateY(-50%);width:40px;height:40px;margin:0;padding:0;border:none;"
           L"border-radius:50%;background:" +
           accent +
           L";color:#ffffff;font-size:16px;line-height:1;display:flex;align-items:center;"
           L"justify-content:center;cursor:pointer}";
    css += L".grid{display:flex;flex-wrap:wrap;justify-content:center;gap:18px 10px;"
           L"max-width:520px;margin:0 auto}";
    css += dark ? L".tile{width:76px;text-decoration:none;color:#e8eaed;user-select:none}"
                : L".tile{width:76px;text-decoration:none;color:#202124;user-select:none}";
    css += L".circle{width:52px;height:52px;border-radius:50%;margin:0 auto 6px;"
           L"line-height:52px;font-size:22px;font-weight:700;color:#fff;position:relative;"
           L"overflow:hidden}";
    // The icon shows once it has loaded: until then (or for good, offline) the letter does.
    css += L".circle img{position:absolute;left:0;top:0;width:100%;height:100%;"
           L"border-radius:50%;object-fit:cover;background:#ffffff;visibility:hidden}";
    // The dashed border takes 1px at the top and bottom of the 52px circle, so a line height of
    // 50px centres the plus sign.
    css += dark ? L".circle.add{background:#3c4043;color:#e8eaed;border:1px dashed #80868b;"
                  L"line-height:50px}"
                : L".circle.add{background:#f1f3f4;color:#5f6368;border:1px dashed #bdc1c6;"
                  L"line-height:50px}";
    css += L".tile span{font-size:12px;display:block}";
    css += L".restore{max-width:520px;margin:0 auto 28px;font-size:14px}";
    css += L".restore button{margin-left:12px;padding:8px 18px;border:none;border-radius:18px;"
           L"background:" +
           accent + L";color:#ffffff;font-size:14px;cursor:pointer}";
    return css;
}

// Only the normal title has the span that takes the accent colour; on an incognito page the accent
// shows on the send button alone.
std::wstring Header(bool incognito) {
    if (!incognito) {
        return L"<h1><span class=\"blue\">Quellis</span> Browser</h1>"
               L"<p class=\"sub\">Fast, simple, lightweight</p>";
    }
    return L"<div style=\"display:inline-block;border:1px solid #5f6368;border-radius:16px;"
           L"padding:4px 14px;font-size:13px;color:#bdc1c6;margin-bottom:16px\">Incognito</div>"
           L"<h1>Quellis Browser</h1>"
           L"<p class=\"sub\">Incognito tab \u2014 history is not saved in this tab.<br>"
           L"Close the tab to clear its browsing data.</p>";
}

std::wstring SearchForm() {
    // The form sends the text under the engine's own key: with the key q, "red fox" becomes
    // q=red+fox. The engine's strings go in unescaped, so they must already be valid inside an
    // attribute.
    const SearchEngine& engine = CurrentSearchEngine();
    return std::wstring(L"<form class=\"search\" action=\"https://") + engine.host +
           engine.formPath + L"\" method=\"GET\"><input type=\"text\" name=\"" + engine.queryKey +
           L"\" placeholder=\"Search " + engine.name +
           L" or type a URL\" autocomplete=\"off\"><button type=\"submit\" class=\"send\" "
           L"aria-label=\"Search\">&#10148;</button></form>";
}

std::wstring Tile(size_t index, const RecordEntry& shortcut) {
    wchar_t number[32];
    // The index is the shortcut's position in the list the page was built from. The page's script
    // sends it back with a right-click, so it refers to that list.
    swprintf(number, 32, L"%llu", static_cast<unsigned long long>(index));
    wchar_t color[16];
    // Six padded digits keep leading zeros: 0x00ACC1 becomes #00ACC1, where a shorter number would
    // be another colour or none.
    swprintf(color, 16, L"#%06X", TileColor(shortcut.name, shortcut.url));
    std::wstring initial =
        shortcut.name.empty() ? L"?" : std::wstring(1, towupper(shortcut.name[0]));

    // The address, the initial and the name are stored text, so each is escaped; a name that
    // starts with < would otherwise open a tag.
    std::wstring tile = std::wstring(L"<a class=\"tile\" data-idx=\"") + number + L"\" href=\"" +
                        HtmlEscape(shortcut.url) + L"\"><div class=\"circle\" style=\"background:" +
                        color + L"\">" + HtmlEscape(initial);
    std::wstring favicon = FaviconUrl(shortcut.url);
    if (!favicon.empty()) {
        // Once loaded the image covers the letter; if it cannot load it removes itself.
        tile += L"<img src=\"" + HtmlEscape(favicon) +
                L"\" alt=\"\" loading=\"lazy\" onload=\"this.style.visibility='visible'\" "
                L"onerror=\"this.remove()\">";
    }
    tile += L"</div><span>" + HtmlEscape(shortcut.name) + L"</span></a>";
    return tile;
}

// Reports right-clicks on tiles (with the tile's top centre) and clicks on the add tile to the
// browser as web messages. The search box opens what the address bar would open for the same
// text (ResolveAddressInput: no space and a dot make an address, "https://" added unless it is
// http or https); anything else the form searches as it always has.
const wchar_t PageScript[] =
    L"<script>\n"
    L"function __qbPost(o){try{if(window.chrome&&window.chrome.webview){"
    L"window.chrome.webview.postMessage(o);}}catch(e){}}\n"
    L"(function(){"
    L"document.querySelectorAll('.tile[data-idx]').forEach(function(el){"
    L"el.addEventListener('contextmenu',function(e){e.preventDefault();"
    L"var r=el.getBoundingClientRect();"
    L"__qbPost({type:'qb-shortcut-menu',index:parseInt(el.getAttribute('data-idx'),10),"
    L"x:r.left+r.width/2,y:r.top});});});"
    L"var add=document.getElementById('addTile');"
    L"if(add){add.addEventListener('click',function(){__qbPost({type:'qb-add-shortcut'});});}"
    L"var restore=document.getElementById('restoreSession');"
    L"if(restore){restore.addEventListener('click',function(){"
    L"__qbPost({type:'qb-restore-session'});});}"
    L"var form=document.querySelector('form.search');"
    L"if(form){form.addEventListener('submit',function(e){"
    L"var t=form.querySelector('input[type=text]').value.trim();"
    L"if(t.indexOf(' ')<0&&t.indexOf('.')>=0){e.preventDefault();"
    L"location.href=/^https?:\\/\\//i.test(t)?t:'https://'+t;}});}"
    L"})();\n"
    L"</script>";

// The offer of the session a crash or a kill ended, on normal home pages only.
std::wstring RestoreOffer(bool incognito) {
    // With nothing to offer the result is empty, which BuildHomePage can append without a test.
    // The button carries no tab data: its click only posts a message, and the session stays on the
    // browser's side.
    const size_t count = OfferedSession.tabs.size();
    if (incognito || count == 0)
        return {};
    const std::wstring action =
        L"Restore " + std::to_wstring(count) + (count == 1 ? L" tab" : L" tabs");
    return L"<div class=\"restore\">Quellis Browser did not close properly."
           L"<button type=\"button\" id=\"restoreSession\">" +
           action + L"</button></div>";
}

} // namespace

std::wstring ReplaceDocumentScript(const std::wstring& html, bool onlyOverHomePage) {
    // The html becomes a double-quoted script string, hence the escaping. Opening the document
    // clears what it showed, and closing it ends the parsing.
    const std::wstring write =
        L"document.open();document.write(\"" + JsonEscape(html) + L"\");document.close();";
    if (!onlyOverHomePage)
        return write;
    // The check runs inside the page when the script executes, so a tab that has meanwhile moved
    // to another site keeps its content.
    return std::wstring(L"if(document.querySelector('meta[name=") + kHomePageMark + L"]')){" +
           write + L"}";
}

bool IsHomePageAddress(const std::wstring& url) {
    // Asked for every request a page makes: the start is converted once.
    static const std::string start = ToUtf8(HomePageStart());
    return DataDocumentStart(url, start.size()).starts_with(start);
}

std::wstring HtmlEscape(const std::wstring& text) {
    return EscapeMarkup(text, true);
}

std::uint32_t TileColor(const std::wstring& name, const std::wstring& url) {
    std::wstring key = name + url;
    if (key.empty()) {
        return TilePalette[0];
    }
    // The hash depends on the text alone, so a tile keeps its colour between builds until its name
    // or address changes. Unsigned arithmetic makes overflow on long keys wrap predictably. For
    // the key "ab", 97 * 31 + 98 = 3105, and 3105 % 10 = 5 picks 0xFBBC04.
    std::uint32_t h = 0;
    for (wchar_t c : key) {
        h = h * 31u + static_cast<std::uint32_t>(c);
    }
    return TilePalette[h % 10] & 0xFFFFFF;
}

std::wstring FaviconUrl(const std::wstring& url) {
    // An empty result makes Tile leave out the image, so the letter remains.
    if (IsJavaScriptUrl(url)) {
        return {};
    }
    std::wstring host = UrlHost(url);
    if (host.empty()) {
        return {};
    }
    // The shortcut's host goes to the icon service when the image loads. The 64 pixels asked for
    // slightly exceed the 52px circle, so the icon is scaled down rather than up.
    return std::wstring(L"https://") + FaviconServiceHost + L"/s2/favicons?domain=" + host +
           L"&sz=64";
}

std::wstring BuildHomePage(bool incognito, size_t maxBytes) {
    bool dark = incognito || Settings.theme == 1;
    COLORREF accentColor = AccentColor();
    wchar_t accent[16];
    swprintf(accent, 16, L"#%02x%02x%02x", GetRValue(accentColor), GetGValue(accentColor),
             GetBValue(accentColor));

    std::wstring page = HomePageStart() +
                        L"<html lang=\"en\"><head><meta charset=\"utf-8\">"
                        L"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                        L"<title>";
    page += incognito ? L"Incognito" : L"Quellis Browser";
    page += L"</title><style>" + StyleSheet(dark, accent) + L"</style><meta name=\"" +
            kHomePageMark + L"\"></head><body>";
    page += Header(incognito);
    page += RestoreOffer(incognito);
    page += SearchForm();
    page += L"<div class=\"grid\">";
    std::wstring end = L"<div class=\"tile\" id=\"addTile\"><div class=\"circle add\">+</div>"
                       L"<span>Add</span></div></div>";
    end += PageScript;
    end += L"</body></html>";

    // The engine refuses a larger document and the tab would stay blank: the tiles that do not
    // fit are left out (their records stay in the file).
    size_t bytes = ToUtf8(page).size() + ToUtf8(end).size();
    std::vector<RecordEntry> shortcuts = LoadShortcuts();
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        std::wstring tile = Tile(i, shortcuts[i]);
        bytes += ToUtf8(tile).size();
        if (bytes > maxBytes)
            break;
        page += tile;
    }
    page += end;
    return page;
}
