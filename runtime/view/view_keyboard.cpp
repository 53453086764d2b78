// The keyboard in the view: the host's shortcuts first, the clipboard keys answered with the
// Windows clipboard, the rest sent to the page as DevTools key events, typed characters and
// input method results as text.
#include "view/view_state.h"

#include "view/gdi_scoped.h"
#include "view/key_map.h"

#include <imm.h>

#include <cstring>

namespace rt::view_window {

namespace {

bool KeyDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool WriteClipboardText(HWND owner, const std::u16string& text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen())
        return false;
    size_t bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory)
        return false;
    {
        GlobalLockScope lock(memory);
        if (!lock.Data()) {
            GlobalFree(memory);
            return false;
        }
        std::memcpy(lock.Data(), text.c_str(), bytes);
    }
    EmptyClipboard();
    // On success the clipboard owns the memory.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

std::u16string ReadClipboardText(HWND owner) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen())
        return {};
    HANDLE memory = GetClipboardData(CF_UNICODETEXT);
    if (!memory)
        return {};
    GlobalLockScope lock(memory);
    if (!lock.Data())
        return {};
    // The clipboard's block may be larger than its text; never read past it.
    size_t units = GlobalSize(memory) / sizeof(char16_t);
    const auto* chars = static_cast<const char16_t*>(lock.Data());
    size_t length = 0;
    while (length < units && chars[length])
        ++length;
    return std::u16string(chars, length);
}

// Puts the page's text on the clipboard; copying nothing leaves the clipboard as it was.
void PutSelectionOnClipboard(const std::weak_ptr<State>& weak, const std::string& text) {
    std::shared_ptr<State> alive = weak.lock();
    if (alive && alive->hwnd && !text.empty())
        WriteClipboardText(alive->hwnd, TextForClipboard(text));
}

void CopySelection(State& s, bool cut) {
    if (s.readSelection) {
        s.readSelection(
            cut, [weak = s.self](const std::string& text) { PutSelectionOnClipboard(weak, text); });
        return;
    }
    if (!s.sendWithReply)
        return;
    nlohmann::json params = {
        {"expression", SelectionScript(cut)},
        {"returnByValue", true},
        {"userGesture", true},
    };
    s.sendWithReply("Runtime.evaluate", std::move(params),
                    [weak = s.self](bool ok, const nlohmann::json& result) {
                        if (!ok)
                            return;
                        auto value = result.find("result");
                        if (value == result.end() || !value->is_object())
                            return;
                        auto text = value->find("value");
                        if (text != value->end() && text->is_string())
                            PutSelectionOnClipboard(weak, text->get_ref<const std::string&>());
                    });
}

void Paste(State& s) {
    std::string text = TextForPage(ReadClipboardText(s.hwnd));
    if (!text.empty())
        Send(s, "Input.insertText", {{"text", text}});
}

// Returns true when the view answered the key itself.
bool HandleClipboardShortcut(State& s, unsigned vk, int modifiers) {
    switch (ClassifyShortcut(vk, modifiers)) {
    case ClipboardShortcut::Copy:
        CopySelection(s, false);
        return true;
    case ClipboardShortcut::Cut:
        CopySelection(s, true);
        return true;
    case ClipboardShortcut::Paste:
        // Chromium keeps a clipboard of its own; the page must get the Windows one instead.
        Paste(s);
        return true;
    case ClipboardShortcut::SelectAll:
    case ClipboardShortcut::None:
        break;
    }
    return false;
}

struct KeyMessage {
    unsigned vk;
    KeyDescription key;
    int modifiers;
    bool autoRepeat;
    bool system;
};

KeyMessage ReadKeyMessage(WPARAM wParam, LPARAM lParam, bool system) {
    auto vk = static_cast<unsigned>(wParam & 0xFF);
    unsigned scanCode = (static_cast<unsigned>(lParam) >> 16) & 0xFF;
    bool extended = (lParam & (1 << 24)) != 0;
    return {
        vk,
        DescribeKey(vk, scanCode, extended, KeyDown(VK_SHIFT), (GetKeyState(VK_CAPITAL) & 1) != 0),
        CurrentModifiers(), (lParam & (1 << 30)) != 0, system};
}

void OnKeyDown(State& s, const KeyMessage& m) {
    if (!m.system && HandleClipboardShortcut(s, m.vk, m.modifiers)) {
        s.swallowedKeys.set(m.vk);
        return;
    }
    s.swallowedKeys.reset(m.vk);
    nlohmann::json params =
        KeyEventParams("rawKeyDown", m.key, m.modifiers, m.autoRepeat, m.system);
    if (ClassifyShortcut(m.vk, m.modifiers) == ClipboardShortcut::SelectAll)
        params["commands"] = {"selectAll"};
    Send(s, "Input.dispatchKeyEvent", std::move(params));
}

void OnKeyUp(State& s, const KeyMessage& m) {
    if (s.swallowedKeys.test(m.vk)) {
        s.swallowedKeys.reset(m.vk);
        return;
    }
    Send(s, "Input.dispatchKeyEvent", KeyEventParams("keyUp", m.key, m.modifiers, false, m.system));
}

// The characters TranslateMessage made of a key the host used: they must reach neither the
// page nor, for Alt keys, the window menu.
void DropTypedCharacters(HWND hwnd) {
    MSG pending;
    while (PeekMessageW(&pending, hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE)) {
    }
    while (PeekMessageW(&pending, hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
    }
}

} // namespace

bool PutOnClipboard(State& s, const std::string& pageText) {
    return s.hwnd && WriteClipboardText(s.hwnd, TextForClipboard(pageText));
}

std::string ClipboardTextForPage(State& s) {
    return s.hwnd ? TextForPage(ReadClipboardText(s.hwnd)) : std::string();
}

// Every key message: the host sees a possible shortcut first, the page gets what it left.
LRESULT OnKeyMessage(State& s, UINT message, WPARAM wParam, LPARAM lParam) {
    // The host may close the view while it handles the key; the record must outlive this call.
    std::shared_ptr<State> keep = s.self.lock();
    HWND hwnd = s.hwnd;
    bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    KeyMessage m = ReadKeyMessage(wParam, lParam, system);
    bool released = !down && s.swallowedKeys.test(m.vk);
    bool offered = !released && s.acceleratorKeys && IsAcceleratorKey(m.key, m.modifiers);
    if (offered && s.acceleratorKeys(message, m.vk, lParam)) {
        if (down) {
            s.swallowedKeys.set(m.vk);
            DropTypedCharacters(hwnd);
        }
    } else if (s.hwnd) {
        if (down)
            OnKeyDown(s, m);
        else
            OnKeyUp(s, m);
    }
    // Alt+F4 and the menu keys still reach the top-level window, which also keeps count there
    // of whether Alt was pressed alone.
    if (system && IsWindow(hwnd))
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return 0;
}

void OnChar(State& s, WPARAM wParam) {
    std::optional<std::u16string> text = s.typed.Feed(static_cast<char16_t>(wParam));
    if (!text || !IsTypedText(*text))
        return;
    Send(s, "Input.dispatchKeyEvent",
         CharEventParams(Utf16ToUtf8(*text), TypedTextModifiers(CurrentModifiers())));
}

// The result of an input method composition arrives whole; the page gets it as inserted text
// (no key of ours produced it).
bool OnImeComposition(State& s, LPARAM lParam) {
    if (!(lParam & GCS_RESULTSTR))
        return false;
    HIMC context = ImmGetContext(s.hwnd);
    if (!context)
        return false;
    std::u16string text;
    LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        text.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
        ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    }
    ImmReleaseContext(s.hwnd, context);
    if (!text.empty())
        Send(s, "Input.insertText", {{"text", Utf16ToUtf8(text)}});
    return true;
}

} // namespace rt::view_window
