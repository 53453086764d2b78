#include "ui/settings_window.h"

#include <shlobj.h>

#include <string>

#include "content/dark_mode.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "store/site_protection.h"
#include "tabs/tabs.h"
#include "ui/gdi.h"
#include "ui/palette.h"
#include "ui/settings_rules.h"
#include "ui/toast.h"
#include "ui/tool_window.h"

// Null while no window is open; set in WM_CREATE and cleared in WM_DESTROY, which keeps the window
// single.
HWND SettingsWindow = nullptr;

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 700;
constexpr size_t kMaxTextLength = 8191;

constexpr DWORD kCombo = WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kEdit = ES_AUTOHSCROLL;

// One control as passed to AddControl, in client pixels. Labels with id 0 are never looked up; the
// ids from 7100 and 7110 on decide the colour of headings and hints through StaticRoleOf.
struct ControlSpec {
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style;
    int id;
    int x, y, width, height;
};

// The fixed layout, in creation order. The six colour swatches follow "Accent colour:".
constexpr ControlSpec kControls[] = {
    {L"STATIC", L"Appearance", 0, 7100, 16, 12, 200, 22},
    {L"STATIC", L"Theme:", 0, 0, 16, 40, 140, 20},
    {L"COMBOBOX", L"", kCombo, IDC_SETTINGS_THEME, 170, 36, 180, 140},
    {L"STATIC", L"Accent colour:", 0, 0, 16, 74, 140, 20},
    {L"STATIC", L"Search & Home", SS_NOPREFIX, 7101, 16, 118, 200, 22},
    {L"STATIC", L"Search engine:", 0, 0, 16, 146, 140, 20},
    {L"COMBOBOX", L"", kCombo, IDC_SETTINGS_SEARCH, 170, 142, 180, 140},
    {L"STATIC", L"Homepage:", 0, 0, 16, 180, 140, 20},
    {L"EDIT", L"", kEdit, IDC_SETTINGS_HOMEPAGE, 170, 176, 320, 26},
    {L"STATIC", L"Leave empty for the built-in home page", 0, 7110, 170, 206, 320, 18},
    {L"STATIC", L"On startup:", 0, 0, 16, 230, 140, 20},
    {L"COMBOBOX", L"", kCombo, IDC_SETTINGS_STARTUP, 170, 226, 220, 140},
    {L"STATIC", L"Privacy", 0, 7102, 16, 288, 200, 22},
    {L"BUTTON", L"Ad Block", BS_AUTOCHECKBOX, IDC_SETTINGS_ADBLOCK, 16, 314, 200, 24},
    {L"BUTTON", L"Fingerprint protection", BS_AUTOCHECKBOX, IDC_SETTINGS_FINGERPRINT, 16, 340, 260,
     24},
    // Beside the privacy switches: the sites where the user switched protection off.
    {L"STATIC", L"Protection off on:", 0, 0, 290, 292, 230, 20},
    {L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     IDC_SETTINGS_UNPROTECTED, 290, 314, 150, 58},
    {L"BUTTON", L"Turn on", BS_PUSHBUTTON, IDC_SETTINGS_PROTECT_AGAIN, 446, 314, 80, 26},
    {L"STATIC", L"Downloads", 0, 7103, 16, 382, 200, 22},
    {L"STATIC", L"Download folder:", 0, 0, 16, 410, 140, 20},
    {L"EDIT", L"", kEdit, IDC_SETTINGS_FOLDER, 170, 406, 240, 26},
    {L"BUTTON", L"Browse...", BS_PUSHBUTTON, IDC_SETTINGS_BROWSE, 420, 406, 90, 26},
    {L"STATIC", L"Empty = your system Downloads folder", 0, 7111, 170, 436, 320, 18},
    {L"STATIC", L"Browsing", 0, 7104, 16, 472, 200, 22},
    {L"STATIC", L"Page zoom:", 0, 0, 16, 500, 140, 20},
    {L"COMBOBOX", L"", kCombo, IDC_SETTINGS_ZOOM, 170, 496, 84, 140},
    {L"STATIC", L"Rest tabs after:", SS_LEFTNOWORDWRAP, 0, 266, 500, 122, 20},
    {L"COMBOBOX", L"", kCombo, IDC_SETTINGS_TAB_REST, 392, 496, 120, 180},
    {L"STATIC", L"Data", 0, 7105, 16, 530, 200, 22},
    {L"BUTTON", L"Clear cache", BS_PUSHBUTTON, IDC_SETTINGS_CLEAR_CACHE, 16, 556, 118, 30},
    {L"BUTTON", L"Clear history", BS_PUSHBUTTON, IDC_SETTINGS_CLEAR_HISTORY, 142, 556, 118, 30},
    {L"BUTTON", L"Clear cookies", BS_PUSHBUTTON, IDC_SETTINGS_CLEAR_COOKIES, 268, 556, 118, 30},
    {L"BUTTON", L"Clear all data", BS_PUSHBUTTON, IDC_SETTINGS_CLEAR_ALL, 394, 556, 118, 30},
    {L"STATIC", L"Quellis Browser v1.10", 0, 0, 16, 596, 360, 20},
    {L"BUTTON", L"Reset settings", BS_PUSHBUTTON, IDC_SETTINGS_RESET, 16, 622, 130, 30},
    {L"BUTTON", L"Done", BS_DEFPUSHBUTTON, IDC_SETTINGS_DONE, 422, 622, 90, 30},
};

// Swatch i starts at 170 + 38 * i, so the third one is at 246, with 8 pixels between neighbours.
constexpr int kSwatchLeft = 170, kSwatchStep = 38, kSwatchTop = 70, kSwatchSize = 30;

bool Dark() {
    return Settings.theme == 1;
}

HWND Control(HWND window, int id) {
    return GetDlgItem(window, id);
}

// Appends in the given order, and the position in the list becomes the item's index.
void AddItems(HWND combo, std::initializer_list<std::wstring> items) {
    for (const auto& item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// Gives -1 (CB_ERR) when nothing is selected, so callers check before they store or index with it.
int Selection(HWND window, int id) {
    return static_cast<int>(SendMessageW(Control(window, id), CB_GETCURSEL, 0, 0));
}

bool Checked(HWND window, int id) {
    return SendMessageW(Control(window, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The children are included because the labels and swatches take their colours from the current
// theme and accent when they are drawn.
void Repaint(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void OnCreate(HWND window) {
    SettingsWindow = window;
    for (const auto& c : kControls) {
        const DWORD exStyle = c.windowClass[0] == L'E' ? WS_EX_CLIENTEDGE : 0;
        AddControl(window, c.windowClass, c.text, c.style, c.id, c.x, c.y, c.width, c.height,
                   exStyle);
    }
    for (int i = 0; i < AccentColorCount; ++i)
        AddControl(window, L"BUTTON", L"", BS_OWNERDRAW, IDC_SETTINGS_FIRST_SWATCH + i,
                   kSwatchLeft + kSwatchStep * i, kSwatchTop, kSwatchSize, kSwatchSize);
    AddItems(Control(window, IDC_SETTINGS_THEME), {L"Light", L"Dark"});
    HWND search = Control(window, IDC_SETTINGS_SEARCH);
    for (const auto& engine : SearchEngines)
        AddItems(search, {engine.name});
    AddItems(Control(window, IDC_SETTINGS_STARTUP),
             {L"Home page", L"New tab page", L"Continue where you left off"});
    HWND zoom = Control(window, IDC_SETTINGS_ZOOM);
    for (int level : ZoomLevels)
        AddItems(zoom, {std::to_wstring(level) + L"%"});
    for (const auto& choice : TabRestChoices)
        AddItems(Control(window, IDC_SETTINGS_TAB_REST), {choice.label});
    FillSettingsControls(window);
    RefreshUnprotectedSites();
}

void ProtectChosenSiteAgain(HWND window) {
    HWND list = Control(window, IDC_SETTINGS_UNPROTECTED);
    const LRESULT chosen = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (chosen == LB_ERR)
        return;
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, chosen, 0);
    if (length <= 0)
        return;
    std::wstring site(static_cast<size_t>(length), L'\0');
    SendMessageW(list, LB_GETTEXT, chosen, reinterpret_cast<LPARAM>(site.data()));
    if (SetSiteProtection(ToUtf8(site), true))
        ShowToast(L"Protection on again for " + site + L" (from its next load)", Success);
    RefreshUnprotectedSites();
}

// The swatch of an accent: its colour, and on the chosen one a white frame with a check mark.
// The swatches show the light colours in both themes. The one with the keyboard focus has a
// dotted ring inside.
void DrawSwatch(const DRAWITEMSTRUCT& item) {
    // WM_DRAWITEM passes on only ids within the swatch range, so the index stays inside
    // AccentColors.
    const int accent = static_cast<int>(item.CtlID) - IDC_SETTINGS_FIRST_SWATCH;
    const RECT& r = item.rcItem;
    gdi::FillSolid(item.hDC, r, AccentColors[accent].light);
    if (item.itemState & ODS_FOCUS) {
        // Five pixels in, which keeps the focus ring clear of the white frame drawn around the
        // chosen swatch.
        RECT ring{r.left + 5, r.top + 5, r.right - 5, r.bottom - 5};
        DrawFocusRect(item.hDC, &ring);
    }
    if (accent != Settings.accent)
        return;
    // Declared outside the block so that it outlives its selection into the device context.
    gdi::Pen pen = gdi::SolidPen(2, palette::kWhite);
    {
        gdi::Select selectPen(item.hDC, pen.get());
        // Without the null brush, Rectangle would paint over the accent colour just filled in.
        gdi::Select selectBrush(item.hDC, GetStockObject(NULL_BRUSH));
        Rectangle(item.hDC, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    }
    gdi::Select selectFont(item.hDC, UiFont);
    gdi::TextStyle style(item.hDC, palette::kWhite);
    RECT box = r;
    DrawTextW(item.hDC, L"\u2713", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The value returned to the system is the brush for the control's background, so every branch has
// to hand back the result of ThemedControlColors.
LRESULT OnStaticColor(HDC dc, HWND control) {
    const auto& colors = palette::ForTheme(Dark());
    switch (StaticRoleOf(GetDlgCtrlID(control))) {
    case StaticRole::Heading:
        return ThemedControlColors(dc, AccentColor());
    case StaticRole::Hint:
        return ThemedControlColors(dc, colors.secondaryText);
    default:
        return ThemedControlColors(dc, colors.text);
    }
}

// Only the tab in front is reloaded, and only if it has a web view.
void ReloadActiveTab() {
    const auto tab = GetActiveTab();
    if (tab && tab->webview)
        tab->webview->Reload();
}

// Text of an edit box as stored: at most 8191 units, trimmed.
std::wstring StoredText(HWND window, int id) {
    std::wstring text = ControlText(Control(window, id));
    // The cut comes before the trim, so white space left at the end by the cut is removed as well.
    if (text.size() > kMaxTextLength)
        text.resize(kMaxTextLength);
    return Trim(text);
}

void BrowseForFolder(HWND window) {
    BROWSEINFOW info{};
    info.hwndOwner = window;
    info.lpszTitle = L"Choose the download folder";
    // Allows only folders of the file system to be chosen, as the setting needs a path.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    // Null means the user cancelled; the setting stays as it was.
    if (!chosen)
        return;
    wchar_t path[MAX_PATH] = {};
    const bool isFolder = SHGetPathFromIDListW(chosen, path) != FALSE;
    // The caller owns the returned id list, so it is freed before the early return below.
    CoTaskMemFree(chosen);
    if (!isFolder)
        return;
    Settings.downloadfolder = path;
    SaveSettings();
    // Changing the text of a single-line edit box raises EN_CHANGE, so OnCommand stores the folder
    // once more from the box.
    SetWindowTextW(Control(window, IDC_SETTINGS_FOLDER), path);
}

void ResetSettings(HWND window) {
    // The record is reset first, because every call below works from the values in Settings.
    ResetSettingsRecord(Settings);
    SaveSettings();
    ApplyTheme();
    ApplyZoomToAllTabs();
    ReloadHomeTabs();
    // The pages follow the reset too, as they follow the theme and Desktop Mode commands: the
    // engine's own user agent again, and the light page style, whose reload of every page also
    // sends the new agent.
    ApplyUserAgentToAllTabs();
    ApplyDarkModeToAllTabs();
    // The controls still show the old values until they are filled again from the reset record.
    FillSettingsControls(window);
    Repaint(window);
    ShowToast(L"Settings reset", Success);
}

void OnCommand(HWND window, int id, int code) {
    if (id >= IDC_SETTINGS_FIRST_SWATCH && id < IDC_SETTINGS_FIRST_SWATCH + AccentColorCount) {
        if (code != BN_CLICKED)
            return;
        Settings.accent = id - IDC_SETTINGS_FIRST_SWATCH;
        SaveSettings();
        ApplyTheme();
        ReloadHomeTabs();
        Repaint(window); // the swatches' mark and the headings' colour
        return;
    }
    const bool selected = code == CBN_SELCHANGE;
    const bool clicked = code == BN_CLICKED;
    switch (id) {
    case IDC_SETTINGS_THEME:
        if (!selected)
            return;
        RequestCommand(Selection(window, id) == 1 ? IDM_THEME_DARK : IDM_THEME_LIGHT);
        Repaint(window);
        return;
    case IDC_SETTINGS_SEARCH:
        if (!selected || Selection(window, id) < 0)
            return;
        Settings.search = Selection(window, id);
        SaveSettings();
        ReloadHomeTabs();
        return;
    case IDC_SETTINGS_STARTUP:
        if (!selected || Selection(window, id) < 0)
            return;
        Settings.startup = Selection(window, id);
        SaveSettings();
        return;
    case IDC_SETTINGS_HOMEPAGE:
    case IDC_SETTINGS_FOLDER:
        if (code != EN_CHANGE)
            return;
        (id == IDC_SETTINGS_HOMEPAGE ? Settings.homepage : Settings.downloadfolder) =
            StoredText(window, id);
        SaveSettings();
        return;
    case IDC_SETTINGS_ADBLOCK:
    case IDC_SETTINGS_FINGERPRINT:
        if (!clicked)
            return;
        (id == IDC_SETTINGS_ADBLOCK ? Settings.adblock : Settings.fingerprint) =
            Checked(window, id);
        SaveSettings();
        ReloadActiveTab();
        return;
    case IDC_SETTINGS_ZOOM: {
        const int item = Selection(window, id);
        if (!selected || item < 0 || item >= ZoomLevelCount)
            return;
        Settings.zoom = ZoomLevels[item];
        SaveSettings();
        ApplyZoomToAllTabs();
        return;
    }
    case IDC_SETTINGS_TAB_REST: {
        const int item = Selection(window, id);
        if (!selected || item < 0 || item >= TabRestChoiceCount)
            return;
        Settings.tabrest = TabRestChoices[item].seconds;
        SaveSettings();
        FillSettingsControls(window); // an interval of the file's own is no longer offered
        return;
    }
    default:
        break;
    }
    if (!clicked)
        return;
    switch (id) {
    case IDC_SETTINGS_PROTECT_AGAIN:
        ProtectChosenSiteAgain(window);
        return;
    case IDC_SETTINGS_BROWSE:
        BrowseForFolder(window);
        break;
    case IDC_SETTINGS_CLEAR_CACHE:
    case IDC_SETTINGS_CLEAR_HISTORY:
    case IDC_SETTINGS_CLEAR_COOKIES:
    case IDC_SETTINGS_CLEAR_ALL: {
        const bool all = id == IDC_SETTINGS_CLEAR_ALL;
        RequestCommand(IDM_CLEAR_BROWSING_DATA,
                       (all || id == IDC_SETTINGS_CLEAR_CACHE ? kClearCache : 0) |
                           (all || id == IDC_SETTINGS_CLEAR_HISTORY ? kClearHistory : 0) |
                           (all || id == IDC_SETTINGS_CLEAR_COOKIES ? kClearCookies : 0));
        break;
    }
    case IDC_SETTINGS_RESET:
        ResetSettings(window);
        break;
    case IDC_SETTINGS_DONE:
        DestroyWindowAtOnce(window);
        break;
    default:
        break;
    }
}

} // namespace

void RefreshUnprotectedSites() {
    if (!SettingsWindow)
        return;
    HWND list = Control(SettingsWindow, IDC_SETTINGS_UNPROTECTED);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& site : UnprotectedSites()) {
        const std::wstring text = FromUtf8(site);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    EnableWindow(Control(SettingsWindow, IDC_SETTINGS_PROTECT_AGAIN), !UnprotectedSites().empty());
}

void FillSettingsControls(HWND window) {
    SendMessageW(Control(window, IDC_SETTINGS_THEME), CB_SETCURSEL, Dark() ? 1 : 0, 0);
    SendMessageW(Control(window, IDC_SETTINGS_SEARCH), CB_SETCURSEL, Settings.search, 0);
    SetWindowTextW(Control(window, IDC_SETTINGS_HOMEPAGE), Settings.homepage.c_str());
    SendMessageW(Control(window, IDC_SETTINGS_STARTUP), CB_SETCURSEL, Settings.startup, 0);
    SendMessageW(Control(window, IDC_SETTINGS_ADBLOCK), BM_SETCHECK,
                 Settings.adblock ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(Control(window, IDC_SETTINGS_FINGERPRINT), BM_SETCHECK,
                 Settings.fingerprint ? BST_CHECKED : BST_UNCHECKED, 0);
    SetWindowTextW(Control(window, IDC_SETTINGS_FOLDER), Settings.downloadfolder.c_str());
    SendMessageW(Control(window, IDC_SETTINGS_ZOOM), CB_SETCURSEL, ZoomItemFor(Settings.zoom), 0);
    // The file's own interval shows as an item after the offered ones, while it is the setting.
    HWND rest = Control(window, IDC_SETTINGS_TAB_REST);
    while (SendMessageW(rest, CB_GETCOUNT, 0, 0) > TabRestChoiceCount)
        SendMessageW(rest, CB_DELETESTRING, TabRestChoiceCount, 0);
    const int restItem = TabRestItemFor(Settings.tabrest);
    if (restItem == TabRestChoiceCount)
        AddItems(rest, {TabRestLabel(Settings.tabrest)});
    SendMessageW(rest, CB_SETCURSEL, restItem, 0);
    for (int i = 0; i < AccentColorCount; ++i)
        InvalidateRect(Control(window, IDC_SETTINGS_FIRST_SWATCH + i), nullptr, TRUE);
}

void OpenSettingsWindow() {
    if (SettingsWindow) {
        ShowToolWindow(SettingsWindow);
        return;
    }
    if (HWND window = CreateToolWindow(L"QBSettings", L"Settings", kWidth, kHeight))
        ShowToolWindow(window);
}

LRESULT CALLBACK SettingsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_CTLCOLORSTATIC:
        return OnStaticColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Owner-drawn controls outside the swatch range are left to the default handling.
        if (item && item->CtlID >= IDC_SETTINGS_FIRST_SWATCH &&
            item->CtlID < IDC_SETTINGS_FIRST_SWATCH + AccentColorCount) {
            DrawSwatch(*item);
            return TRUE;
        }
        break;
    }
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DESTROY:
        // Cleared here so that the next OpenSettingsWindow creates a new window instead of trying
        // to show a destroyed one.
        if (window == SettingsWindow)
            SettingsWindow = nullptr;
        return 0;
    default:
        break;
    }
    return ToolWindowDefProc(window, message, wParam, lParam);
}
