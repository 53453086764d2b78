// The page's context menu as a list of items: which commands a request's target offers, in what
// order and with what text. Pure, from a plain description of the target.
#pragma once

#include <string>
#include <vector>

// What the menu was asked for on, as the engine reported it, and the state of the tab.
struct PageMenuTarget {
    std::wstring link;      // empty: no link under the pointer
    std::wstring source;    // an image's address; empty when the target is no image
    std::wstring selection; // the selected text (a text field's selected part in a field)
    bool editable = false;  // a text field or editable content
    bool canGoBack = false;
    bool canGoForward = false;
    bool clipboardHasText = false;
};

// The page menu's item ids (local to the menu, as TrackPopupMenu returns them).
enum PageMenuCommand {
    kPageMenuNone = 0,
    kPageMenuOpenLinkInNewTab = 1,
    kPageMenuOpenLinkInIncognitoTab,
    kPageMenuCopyLinkAddress,
    kPageMenuOpenImageInNewTab,
    kPageMenuCopyImageAddress,
    kPageMenuSaveImageAs,
    kPageMenuCut,
    kPageMenuCopy,
    kPageMenuPaste,
    kPageMenuSelectAll,
    kPageMenuSearch,
    kPageMenuBack,
    kPageMenuForward,
    kPageMenuReload,
    kPageMenuSavePageAs,
    kPageMenuPrint,
};

struct PageMenuItem {
    int id = kPageMenuNone; // kPageMenuNone: a separator
    std::wstring text;
    bool greyed = false;
    bool IsSeparator() const { return id == kPageMenuNone; }
};

// How many characters of the selection the search item shows (a pair of surrogates is one).
inline constexpr size_t kSearchItemChars = 30;

// 'Search <engine> for "<the selection's first 30 characters>"', its white space run together
// and an ellipsis when cut; ampersands doubled so the menu shows them instead of taking them for
// an access key.
std::wstring SearchItemText(const std::wstring& engineName, const std::wstring& selection);

// Whether the menu may open an address in a tab: not a page made of a string (data:text/html),
// which a page can write to pass for the browser's own page (the home page is one too).
bool CanOpenInTab(const std::wstring& address);

// The menu for target, sections apart: the link's commands, the image's, the text field's or the
// selection's, then the page's own. An image that has no web address to fetch it again from (a
// data: image, say) cannot be saved: its item shows greyed.
std::vector<PageMenuItem> BuildPageMenu(const PageMenuTarget& target,
                                        const std::wstring& engineName);
