/*
 * Shows a single donation window in which the user picks a coin and a network, sees the matching
 * receiving address and copies it. Creating the window fills both lists and shows the first
 * choice; each later change of selection asks ChooseDonation again and refreshes the controls. The
 * window's state lives in its controls, so copying reads the address box rather than working out
 * the choice anew.
 */
#include "ui/donation_window.h"

#include "shell/shell.h"
#include "store/settings.h"
#include "ui/clipboard.h"
#include "ui/donation_rules.h"
#include "ui/toast.h"
#include "ui/tool_window.h"

// Set during WM_CREATE and cleared in WM_DESTROY, so a non-null value means the window exists and
// can be shown again.
HWND DonationWindow = nullptr;

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 300;
constexpr int kHeadingId = 7300;
constexpr int kThanksId = 7301;
constexpr int kMaxAddressLength = 511;

constexpr DWORD kCombo = WS_VSCROLL | CBS_DROPDOWNLIST;

HWND Control(HWND window, int id) {
    return GetDlgItem(window, id);
}

// The list positions are passed on as they are, and CB_GETCURSEL gives -1 when nothing is
// selected. Coin 0 with network 3 shows the network box and the Solana address; coin 1 hides the
// box, shows "Bitcoin" in its place and ignores the network.
void UpdateDonationAddress(HWND window) {
    const int coin =
        static_cast<int>(SendMessageW(Control(window, IDC_DONATE_COIN), CB_GETCURSEL, 0, 0));
    const int network =
        static_cast<int>(SendMessageW(Control(window, IDC_DONATE_NETWORK), CB_GETCURSEL, 0, 0));
    const DonationChoice choice = ChooseDonation(coin, network);
    HWND networkText = Control(window, IDC_DONATE_NETWORK_TEXT);
    SetWindowTextW(networkText, choice.networkText.c_str());
    ShowWindow(Control(window, IDC_DONATE_NETWORK), choice.networkBoxShown ? SW_SHOW : SW_HIDE);
    ShowWindow(networkText, choice.networkBoxShown ? SW_HIDE : SW_SHOW);
    SetWindowTextW(Control(window, IDC_DONATE_ADDRESS), choice.address.c_str());
    // A build that names no address for this choice leaves nothing to copy.
    EnableWindow(Control(window, IDC_DONATE_COPY), !choice.address.empty());
}

void OnCreate(HWND window) {
    DonationWindow = window;
    AddControl(window, L"STATIC", L"Support Quellis Browser", 0, kHeadingId, 16, 12, 300, 22);
    AddControl(window, L"STATIC", L"Coin:", 0, 0, 16, 48, 80, 20);
    HWND coins = AddControl(window, L"COMBOBOX", L"", kCombo, IDC_DONATE_COIN, 110, 44, 200, 140);
    AddControl(window, L"STATIC", L"Network:", 0, 0, 16, 86, 80, 20);
    HWND networks =
        AddControl(window, L"COMBOBOX", L"", kCombo, IDC_DONATE_NETWORK, 110, 82, 200, 140);
    HWND networkText =
        AddControl(window, L"STATIC", L"", 0, IDC_DONATE_NETWORK_TEXT, 110, 86, 200, 20);
    ShowWindow(networkText, SW_HIDE);
    AddControl(window, L"STATIC", L"Address:", 0, 0, 16, 124, 80, 20);
    AddControl(window, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL, IDC_DONATE_ADDRESS, 16, 148, 408,
               30, WS_EX_CLIENTEDGE);
    AddControl(window, L"BUTTON", L"Copy Address", BS_PUSHBUTTON, IDC_DONATE_COPY, 16, 192, 140,
               30);
    AddControl(window, L"BUTTON", L"Close", BS_DEFPUSHBUTTON, IDC_DONATE_CLOSE, 284, 192, 140, 30);
    AddControl(window, L"STATIC", L"Thank you for supporting Quellis Browser!", 0, kThanksId, 16,
               238, 408, 20);
    // Items must be added in array order, because ChooseDonation switches on these positions;
    // sorting either list would pair a choice with the wrong address.
    for (const wchar_t* coin : DonationCoins)
        SendMessageW(coins, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(coin));
    for (const wchar_t* network : DonationNetworks)
        SendMessageW(networks, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(network));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the address has to be filled in by the explicit call
    // below.
    SendMessageW(coins, CB_SETCURSEL, 0, 0);
    SendMessageW(networks, CB_SETCURSEL, 0, 0);
    UpdateDonationAddress(window);
}

void CopyAddress(HWND window) {
    std::wstring address = ControlText(Control(window, IDC_DONATE_ADDRESS));
    if (address.size() > kMaxAddressLength)
        address.resize(kMaxAddressLength);
    if (address.empty())
        return;
    // The confirmation only when the clipboard really holds the address: a user who pastes
    // something else into a payment would lose the money.
    if (CopyTextToClipboard(window, address)) {
        ShowToast(L"Address copied", Success);
    } else {
        ShowToast(L"The address could not be copied", Warning);
    }
}

void OnCommand(HWND window, int id, int code) {
    // Combo boxes also send codes for focus, opening and closing; only a changed selection matters
    // here.
    if ((id == IDC_DONATE_COIN || id == IDC_DONATE_NETWORK) && code == CBN_SELCHANGE) {
        UpdateDonationAddress(window);
    } else if (id == IDC_DONATE_COPY && code == BN_CLICKED) {
        CopyAddress(window);
    } else if (id == IDC_DONATE_CLOSE && code == BN_CLICKED) {
        DestroyWindowAtOnce(window);
    }
}

} // namespace

void OpenDonationWindow() {
    if (!DonationWindow)
        CreateToolWindow(L"QBDonate", L"Donation", kWidth, kHeight);
    // Tested again because OnCreate sets the handle while CreateToolWindow runs; if creation
    // failed it is still null and nothing is shown.
    if (DonationWindow)
        ShowToolWindow(DonationWindow);
}

LRESULT CALLBACK DonateWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    // Read-only edit boxes send this message as well as labels, so the control's id singles out
    // the heading; the rest get their colours from ToolWindowDefProc.
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kHeadingId)
            return ThemedControlColors(reinterpret_cast<HDC>(wParam), AccentColor());
        break;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DESTROY:
        if (window == DonationWindow)
            DonationWindow = nullptr;
        return 0;
    default:
        break;
    }
    return ToolWindowDefProc(window, message, wParam, lParam);
}
