#pragma once
// Pure rules of the view's keyboard input: what a Windows key message means as a DOM key
// (`key`, `code`, `windowsVirtualKeyCode`), the DevTools parameters of key and character
// events, and the clipboard shortcuts the view answers itself.

#include <string>

#include <nlohmann/json.hpp>

namespace rt {

struct KeyDescription {
    std::string key;  // DOM key: "a", "A", "Enter", "ArrowLeft"...; "Unidentified" if unknown
    std::string code; // DOM code: "KeyA", "Enter", "NumpadEnter"...; empty if unknown
    int keyCode = 0;  // windowsVirtualKeyCode: the generic VK (VK_SHIFT, not VK_LSHIFT)
    int location = 0; // 0 standard, 1 left, 2 right, 3 keypad
};

// Describes a key of a WM_KEYDOWN/WM_KEYUP message on a US layout. `extended` (lParam bit
// 24) tells the navigation block and right-hand modifiers from the keypad and left-hand ones;
// `scanCode` (lParam bits 16-23) tells the right Shift from the left; `shift` and `capsLock`
// pick the character a printable key shows. The text a key types comes separately, from
// WM_CHAR, so other layouts still type their own characters.
KeyDescription DescribeKey(unsigned virtualKey, unsigned scanCode, bool extended, bool shift,
                           bool capsLock);

// The params of Input.dispatchKeyEvent for a key press ("rawKeyDown") or release ("keyUp").
nlohmann::json KeyEventParams(const char* type, const KeyDescription& key, int modifiers,
                              bool autoRepeat, bool systemKey);
// The params of Input.dispatchKeyEvent for typed text ("char"); text is UTF-8.
nlohmann::json CharEventParams(const std::string& text, int modifiers);
// The modifiers typed text carries. Chromium drops text that comes with Ctrl, but AltGr is
// Ctrl+Alt on Windows and types '@', '{' or '€' on many layouts: typed text never carries
// Ctrl, nor the Alt of AltGr.
int TypedTextModifiers(int modifiers);

// Whether the host is offered a key before the page: any key with Ctrl or Alt held, and every
// key that types no text of its own (function keys, Escape, Tab, Enter, arrows, modifiers...).
// Keys that type a character without Ctrl or Alt are the page's alone.
bool IsAcceleratorKey(const KeyDescription& key, int modifiers);

enum class ClipboardShortcut { None, SelectAll, Copy, Cut, Paste };
// The clipboard shortcuts: Ctrl+A, Ctrl+C / Ctrl+Insert, Ctrl+X / Shift+Delete,
// Ctrl+V / Ctrl+Shift+V / Shift+Insert. modifiers are DevTools modifier bits.
ClipboardShortcut ClassifyShortcut(unsigned virtualKey, int modifiers);

} // namespace rt
