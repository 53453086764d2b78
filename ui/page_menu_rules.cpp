#include "ui/page_menu_rules.h"

#include "store/address.h"

namespace {

// A single ampersand would underline the next letter in a menu: "R&D" becomes "R&&D" and is shown
// as "R&D".
std::wstring MenuText(const std::wstring& text) {
    std::wstring shown;
    for (wchar_t c : text) {
        if (c == L'&')
            shown += L"&&";
        else
            shown += c;
    }
    return shown;
}

// Adds nothing at the top of the menu or after another separator, so callers can ask for a
// division without knowing which sections came before.
void Separate(std::vector<PageMenuItem>& items) {
    if (!items.empty() && !items.back().IsSeparator())
        items.push_back({});
}

} // namespace

std::wstring SearchItemText(const std::wstring& engineName, const std::wstring& selection) {
    const std::wstring words = OneLine(selection);
    // Characters, not UTF-16 units: a pair of surrogates is one character and is never cut.
    size_t end = 0;
    for (size_t count = 0; end < words.size() && count < kSearchItemChars; ++count) {
        const bool pair = words[end] >= 0xD800 && words[end] <= 0xDBFF && end + 1 < words.size();
        end += pair ? 2 : 1;
    }
    std::wstring shown = words.substr(0, end);
    if (shown.size() < words.size())
        shown += L"\u2026";
    return MenuText(L"Search " + engineName + L" for \u201C" + shown + L"\u201D");
}

bool CanOpenInTab(const std::wstring& address) {
    return !address.empty() && !IsInternalUrl(address);
}

std::vector<PageMenuItem> BuildPageMenu(const PageMenuTarget& target,
                                        const std::wstring& engineName) {
    std::vector<PageMenuItem> items;
    if (!target.link.empty()) {
        const bool opens = CanOpenInTab(target.link);
        items.push_back({kPageMenuOpenLinkInNewTab, L"Open link in new tab", !opens});
        items.push_back({kPageMenuOpenLinkInIncognitoTab, L"Open link in incognito tab", !opens});
        items.push_back({kPageMenuCopyLinkAddress, L"Copy link address"});
    }
    if (!target.source.empty()) {
        Separate(items);
        items.push_back(
            {kPageMenuOpenImageInNewTab, L"Open image in new tab", !CanOpenInTab(target.source)});
        items.push_back({kPageMenuCopyImageAddress, L"Copy image address"});
        // The image is fetched again from its address: one the page made up has none to fetch.
        items.push_back({kPageMenuSaveImageAs, L"Save image as\u2026", !IsHttpUrl(target.source)});
    }
    const bool selected = !target.selection.empty();
    if (target.editable) {
        Separate(items);
        items.push_back({kPageMenuCut, L"Cut", !selected});
        items.push_back({kPageMenuCopy, L"Copy", !selected});
        items.push_back({kPageMenuPaste, L"Paste", !target.clipboardHasText});
        items.push_back({kPageMenuSelectAll, L"Select all"});
    } else if (selected) {
        Separate(items);
        items.push_back({kPageMenuCopy, L"Copy"});
    }
    if (selected)
        items.push_back({kPageMenuSearch, SearchItemText(engineName, target.selection)});
    Separate(items);
    items.push_back({kPageMenuBack, L"Back", !target.canGoBack});
    items.push_back({kPageMenuForward, L"Forward", !target.canGoForward});
    items.push_back({kPageMenuReload, L"Reload"});
    items.push_back({});
    items.push_back({kPageMenuSavePageAs, L"Save page as\u2026"});
    items.push_back({kPageMenuPrint, L"Print\u2026"});
    return items;
}
