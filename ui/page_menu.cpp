#include "ui/page_menu.h"

#include <algorithm>

#include "downloads/page_files.h"
#include "engine/engine_string.h"
#include "shell/command_ids.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/saved_scripts.h"
#include "tabs/saved_history.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "ui/clipboard.h"

using Microsoft::WRL::ComPtr;

std::function<int(HMENU menu, POINT at)> TrackPageMenu = [](HMENU menu, POINT at) {
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the main
    // window, where these small ids would mix with its own commands. Dismissing the menu gives 0,
    // which is kPageMenuNone.
    return static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Main.window, nullptr));
};

namespace {

// A failed call counts as "no", so a property the engine cannot report only leaves its menu items
// out or greyed.
bool Flag(const std::function<HRESULT(BOOL*)>& read) {
    BOOL value = FALSE;
    return SUCCEEDED(read(&value)) && value;
}

// Each address or text is read only after its Has... flag says yes; otherwise the field stays
// empty, which is how BuildPageMenu knows to leave that section out.
PageMenuTarget ReadTarget(ICoreWebView2* sender, ICoreWebView2ContextMenuTarget* target) {
    PageMenuTarget t;
    if (Flag([&](BOOL* v) { return target->get_HasLinkUri(v); }))
        t.link = ReadEngineString([&](LPWSTR* s) { return target->get_LinkUri(s); });
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    target->get_Kind(&kind);
    // Videos and sounds get the page's menu: the browser has no commands for them.
    if (kind == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE &&
        Flag([&](BOOL* v) { return target->get_HasSourceUri(v); }))
        t.source = ReadEngineString([&](LPWSTR* s) { return target->get_SourceUri(s); });
    if (Flag([&](BOOL* v) { return target->get_HasSelection(v); }))
        t.selection = ReadEngineString([&](LPWSTR* s) { return target->get_SelectionText(s); });
    t.editable = Flag([&](BOOL* v) { return target->get_IsEditable(v); });
    t.canGoBack = Flag([&](BOOL* v) { return sender->get_CanGoBack(v); });
    t.canGoForward = Flag([&](BOOL* v) { return sender->get_CanGoForward(v); });
    t.clipboardHasText = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    return t;
}

// Where the menu goes on the screen: the reported point of the page area, kept inside it.
POINT MenuPoint(ICoreWebView2ContextMenuRequestedEventArgs* args) {
    const RECT area = PageArea();
    POINT at{};
    args->get_Location(&at);
    // The reported point is relative to the page area, so the area's corner is added first. With
    // an area from 0 to 800, x = 900 becomes 799. The inner max keeps the upper bound from falling
    // below the lower one when the area is empty, which std::clamp requires.
    at.x = std::clamp<LONG>(area.left + at.x, area.left, std::max(area.left, area.right - 1));
    at.y = std::clamp<LONG>(area.top + at.y, area.top, std::max(area.top, area.bottom - 1));
    ClientToScreen(Main.window, &at);
    return at;
}

// The engine's own command of that name on the request, when it offers it and it can act: it
// acts in the frame the menu was asked in, of whichever site. False when the engine cannot.
bool SelectEngineCommand(ICoreWebView2ContextMenuRequestedEventArgs* args, const wchar_t* name) {
    ComPtr<ICoreWebView2ContextMenuRequestedEventArgs2> args2;
    ComPtr<ICoreWebView2ContextMenuItemCollection> items;
    UINT32 count = 0;
    if (FAILED(args->QueryInterface(IID_ICoreWebView2ContextMenuRequestedEventArgs2,
                                    reinterpret_cast<void**>(args2.GetAddressOf()))) ||
        FAILED(args2->get_MenuItems(&items)) || !items || FAILED(items->get_Count(&count)))
        return false;
    for (UINT32 i = 0; i < count; ++i) {
        ComPtr<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items->GetValueAtIndex(i, &item)) || !item)
            continue;
        if (ReadEngineString([&](LPWSTR* s) { return item->get_Name(s); }) != name)
            continue;
        INT32 id = -1;
        return Flag([&](BOOL* v) { return item->get_IsEnabled(v); }) &&
               SUCCEEDED(item->get_CommandId(&id)) && SUCCEEDED(args2->put_SelectedCommandId(id));
    }
    return false;
}

// The text field's commands act where the field is: the engine's own, when it has them.
bool RunEngineCommand(const std::shared_ptr<Tab>& tab,
                      ICoreWebView2ContextMenuRequestedEventArgs* args, int command) {
    if (!tab || !tab->alive || tab != GetActiveTab())
        return false;
    switch (command) {
    case kPageMenuCut:
        return SelectEngineCommand(args, L"cut");
    case kPageMenuPaste:
        return SelectEngineCommand(args, L"paste");
    case kPageMenuSelectAll:
        return SelectEngineCommand(args, L"selectAll");
    default:
        return false;
    }
}

// The script runs without a completion handler, so nothing here learns whether it worked.
void RunInPage(const std::shared_ptr<Tab>& tab, const std::wstring& script) {
    if (tab && tab->alive && tab->webview)
        tab->webview->ExecuteScript(script.c_str(), nullptr);
}

} // namespace

void InstallPageMenu() {
    EngineHooks.contextMenuRequested = OnContextMenuRequested;
}

void OnContextMenuRequested(const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                            ICoreWebView2ContextMenuRequestedEventArgs* args) {
    // A tab in the background has no menu to show: the user is looking at another one.
    if (!tab || tab != GetActiveTab() || !sender || !args || !Main.window)
        return;
    ComPtr<ICoreWebView2ContextMenuTarget> target;
    if (FAILED(args->get_ContextMenuTarget(&target)) || !target)
        return;
    PageMenuTarget read = ReadTarget(sender, target.Get());
    // Back and Forward reach the tab's saved entries too, as the toolbar's do.
    read.canGoBack = read.canGoBack || CanGoBackInTab(*tab);
    read.canGoForward = read.canGoForward || CanGoForwardInTab(*tab);

    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    for (const auto& item : BuildPageMenu(read, CurrentSearchEngine().name)) {
        if (item.IsSeparator())
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING | (item.greyed ? MF_GRAYED : 0u),
                        static_cast<UINT_PTR>(item.id), item.text.c_str());
    }
    const int chosen = TrackPageMenu(menu, MenuPoint(args));
    DestroyMenu(menu);
    if (!RunEngineCommand(tab, args, chosen))
        RunPageMenuCommand(tab, read, chosen);
}

void RunPageMenuCommand(const std::shared_ptr<Tab>& tab, const PageMenuTarget& target,
                        int command) {
    const bool incognito = tab && tab->incognito;
    // Page commands act on the tab the menu was asked on, and only while it is in front.
    const bool inFront = tab && tab->alive && tab == GetActiveTab();
    switch (command) {
    case kPageMenuOpenLinkInNewTab:
        if (CanOpenInTab(target.link))
            CreateNewTab(target.link, false, incognito);
        break;
    case kPageMenuOpenLinkInIncognitoTab:
        if (CanOpenInTab(target.link))
            CreateNewTab(target.link, true, true);
        break;
    case kPageMenuCopyLinkAddress:
        if (!target.link.empty())
            CopyTextToClipboard(Main.window, target.link);
        break;
    case kPageMenuOpenImageInNewTab:
        if (CanOpenInTab(target.source))
            CreateNewTab(target.source, false, incognito);
        break;
    case kPageMenuCopyImageAddress:
        if (!target.source.empty())
            CopyTextToClipboard(Main.window, target.source);
        break;
    case kPageMenuCopy:
        if (!target.selection.empty())
            CopyTextToClipboard(Main.window, target.selection);
        break;
    case kPageMenuCut:
        // The text leaves the field only once it is safe on the clipboard.
        if (inFront && target.editable && !target.selection.empty() &&
            CopyTextToClipboard(Main.window, target.selection))
            RunInPage(tab, L"document.execCommand('delete')");
        break;
    case kPageMenuPaste:
        if (inFront && target.editable) {
            const std::wstring text = ReadClipboardText(Main.window);
            if (!text.empty())
                RunInPage(tab, L"document.execCommand('insertText', false, \"" + JsonEscape(text) +
                                   L"\")");
        }
        break;
    case kPageMenuSelectAll:
        if (inFront)
            RunInPage(tab, L"document.execCommand('selectAll')");
        break;
    case kPageMenuSearch:
        if (!target.selection.empty())
            CreateNewTab(SearchResultsUrl(target.selection), true, incognito);
        break;
    case kPageMenuBack:
        if (inFront)
            RequestCommand(IDM_BACK);
        break;
    case kPageMenuForward:
        if (inFront)
            RequestCommand(IDM_FORWARD);
        break;
    case kPageMenuReload:
        if (inFront)
            RequestCommand(IDM_RELOAD);
        break;
    case kPageMenuSaveImageAs:
        if (inFront && IsHttpUrl(target.source))
            SaveImageAs(tab, target.source);
        break;
    case kPageMenuSavePageAs:
    case kPageMenuPrint:
        // Their save dialog is modal: it opens once the engine's menu event is over.
        if (inFront && Main.window)
            PostMessageW(Main.window, WM_COMMAND,
                         command == kPageMenuPrint ? IDM_PRINT : IDM_SAVE_PAGE, 0);
        break;
    default:
        break;
    }
}
