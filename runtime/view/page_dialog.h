#pragma once
// A page's question to the user (alert, confirm, prompt, a permission) as a window inside the
// page's view rather than a box over the host's window: a page that asks without end then
// blocks only itself, and the dialog hides, moves and closes with its view.

#include <windows.h>

#include <functional>
#include <string>

namespace rt {

enum class DialogKind { Alert, Confirm, Prompt };

struct DialogRequest {
    DialogKind kind = DialogKind::Alert;
    std::wstring heading; // who asks: "a.test says"
    std::wstring message;
    std::wstring defaultText; // a prompt's field starts with it
    std::wstring okLabel = L"OK";
    std::wstring cancelLabel = L"Cancel";
    // The page has asked before: the user may refuse its further questions.
    bool offerSuppress = false;
};

struct DialogAnswer {
    bool ok = false;
    std::wstring text;     // a prompt's field as the user left it
    bool suppress = false; // "Don't let this page create more dialogs" was checked
    bool asked = false;    // the user gave it; otherwise the page was refused without a word
};

// Runs once with the user's answer, after the dialog's window is gone.
using DialogDone = std::function<void(const DialogAnswer&)>;
// The host's first look at a key pressed in the dialog, as the view offers its keys
// (AcceleratorKeyHandler); true when the host used it. The host may destroy the view meanwhile.
using DialogKeyOffer = std::function<bool(UINT message, unsigned virtualKey, LPARAM lParam)>;

// The dialog's controls, for a host or a test that answers it.
constexpr int kDialogMessageId = 101;
constexpr int kDialogTextId = 102;
constexpr int kDialogSuppressId = 103;
// Its window class; its window text is the request's heading.
constexpr wchar_t kPageDialogClassName[] = L"QuellisPageDialog";

// Where the parts of a dialog go, in its own client coordinates.
struct DialogLayout {
    RECT dialog{}; // in the view's client coordinates
    RECT heading{};
    RECT message{};
    RECT text{};     // empty unless a prompt
    RECT suppress{}; // empty unless offered
    RECT ok{};
    RECT cancel{};               // empty for an alert
    bool messageScrolls = false; // the message is taller than its place
};

// The metrics a layout needs: the font's line height and the message's height when wrapped at
// the width MessageWidth gives.
struct DialogMetrics {
    int lineHeight = 16;
    int messageHeight = 16;
};

// The dialog's width in a view of this width: a comfortable reading width, never wider than the
// view.
int DialogWidth(int viewWidth);
// The width the message wraps at in a dialog of this width.
int MessageWidth(int dialogWidth);
// The dialog centred near the top of a view of viewWidth x viewHeight; a long message gets at
// most what leaves the rest of the dialog inside the view, and scrolls.
DialogLayout LayOutDialog(const DialogRequest& request, const DialogMetrics& metrics, int viewWidth,
                          int viewHeight);

// The message as the dialog shows it: at most a few thousand characters (a page may send
// megabytes), line ends as the control wants them (CR LF), and other control characters, which
// would cut the text short or show as boxes, as spaces.
std::wstring ShownMessage(const std::wstring& message);

// Creates the dialog inside view (a child, shown), placed over the view's top; null when it
// cannot. The window owns what it needs: destroying it (or the view) answers nothing.
HWND CreatePageDialog(HWND view, DialogRequest request, DialogDone done, DialogKeyOffer keys);
// Places the dialog again after its view changed size.
void PlacePageDialog(HWND dialog);
// Gives the keyboard focus to the dialog's first control (its field, or OK).
void FocusPageDialog(HWND dialog);

} // namespace rt
