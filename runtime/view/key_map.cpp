/*
 * Turns Windows key messages into DOM key names and DevTools event parameters, working from
 * arguments and constant tables with no state kept between calls. DescribeKey tests the virtual
 * key against ranges and tables in turn and returns at the first match, falling back to
 * DescribeModifier and then to "Unidentified". Its result feeds KeyEventParams and
 * IsAcceleratorKey. Typed characters take a separate path through TypedTextModifiers and
 * CharEventParams, and ClassifyShortcut works on the raw virtual key and modifier bits.
 */
#include "view/key_map.h"
#include "view/view_input.h"

#include <windows.h>

#include <string_view>

namespace rt {
namespace {

struct PrintableKey {
    unsigned vk;
    char plain, shifted;
    std::string_view code;
};
// The US layout's punctuation keys.
constexpr PrintableKey kPunctuation[] = {
    {VK_OEM_1, ';', ':', "Semicolon"},   {VK_OEM_PLUS, '=', '+', "Equal"},
    {VK_OEM_COMMA, ',', '<', "Comma"},   {VK_OEM_MINUS, '-', '_', "Minus"},
    {VK_OEM_PERIOD, '.', '>', "Period"}, {VK_OEM_2, '/', '?', "Slash"},
    {VK_OEM_3, '`', '~', "Backquote"},   {VK_OEM_4, '[', '{', "BracketLeft"},
    {VK_OEM_5, '\\', '|', "Backslash"},  {VK_OEM_6, ']', '}', "BracketRight"},
    {VK_OEM_7, '\'', '"', "Quote"},      {VK_OEM_102, '\\', '|', "IntlBackslash"},
    {VK_SPACE, ' ', ' ', "Space"},
};
// Indexed by the digit itself, so the string starts with the shifted 0: '2' - '0' is 2, which
// gives '@'.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

struct NamedKey {
    unsigned vk;
    std::string_view key;
    std::string_view code;       // when extended (or the only code)
    std::string_view keypadCode; // when not extended: the keypad key with NumLock off
};
// An empty keypadCode means the key has no keypad twin, and DescribeKey then ignores the extended
// flag for it.
constexpr NamedKey kNamedKeys[] = {
    {VK_TAB, "Tab", "Tab", ""},
    {VK_BACK, "Backspace", "Backspace", ""},
    {VK_ESCAPE, "Escape", "Escape", ""},
    {VK_DELETE, "Delete", "Delete", "NumpadDecimal"},
    {VK_INSERT, "Insert", "Insert", "Numpad0"},
    {VK_HOME, "Home", "Home", "Numpad7"},
    {VK_END, "End", "End", "Numpad1"},
    {VK_PRIOR, "PageUp", "PageUp", "Numpad9"},
    {VK_NEXT, "PageDown", "PageDown", "Numpad3"},
    {VK_LEFT, "ArrowLeft", "ArrowLeft", "Numpad4"},
    {VK_UP, "ArrowUp", "ArrowUp", "Numpad8"},
    {VK_RIGHT, "ArrowRight", "ArrowRight", "Numpad6"},
    {VK_DOWN, "ArrowDown", "ArrowDown", "Numpad2"},
    {VK_CLEAR, "Clear", "NumpadClear", "Numpad5"},
    {VK_APPS, "ContextMenu", "ContextMenu", ""},
    {VK_CAPITAL, "CapsLock", "CapsLock", ""},
    {VK_NUMLOCK, "NumLock", "NumLock", ""},
    {VK_SCROLL, "ScrollLock", "ScrollLock", ""},
    {VK_PAUSE, "Pause", "Pause", ""},
    {VK_SNAPSHOT, "PrintScreen", "PrintScreen", ""},
};

struct KeypadKey {
    unsigned vk;
    std::string_view key, code;
};
constexpr KeypadKey kKeypadOperators[] = {
    {VK_MULTIPLY, "*", "NumpadMultiply"}, {VK_ADD, "+", "NumpadAdd"},
    {VK_SUBTRACT, "-", "NumpadSubtract"}, {VK_DECIMAL, ".", "NumpadDecimal"},
    {VK_DIVIDE, "/", "NumpadDivide"},     {VK_SEPARATOR, ",", "NumpadComma"},
};

constexpr unsigned kRightShiftScanCode = 0x36;

// Copies both views into owned strings, so callers may pass a view of a local char or of a
// temporary string.
KeyDescription Make(std::string_view key, std::string_view code, unsigned vk, int location = 0) {
    return {std::string(key), std::string(code), static_cast<int>(vk), location};
}

// Shift, Control, Alt and the Windows keys, generic or sided.
bool DescribeModifier(unsigned vk, unsigned scanCode, bool extended, KeyDescription& out) {
    // Reports the generic key code with location 1 or 2: VK_RSHIFT comes out as VK_SHIFT,
    // "ShiftRight", location 2.
    auto sided = [&](std::string_view key, std::string_view left, std::string_view right,
                     unsigned generic, bool isRight) {
        out = Make(key, isRight ? right : left, generic, isRight ? 2 : 1);
        return true;
    };
    switch (vk) {
    case VK_SHIFT:
        return sided("Shift", "ShiftLeft", "ShiftRight", VK_SHIFT, scanCode == kRightShiftScanCode);
    case VK_LSHIFT:
    case VK_RSHIFT:
        return sided("Shift", "ShiftLeft", "ShiftRight", VK_SHIFT, vk == VK_RSHIFT);
    case VK_CONTROL:
        return sided("Control", "ControlLeft", "ControlRight", VK_CONTROL, extended);
    case VK_LCONTROL:
    case VK_RCONTROL:
        return sided("Control", "ControlLeft", "ControlRight", VK_CONTROL, vk == VK_RCONTROL);
    case VK_MENU:
        return sided("Alt", "AltLeft", "AltRight", VK_MENU, extended);
    case VK_LMENU:
    case VK_RMENU:
        return sided("Alt", "AltLeft", "AltRight", VK_MENU, vk == VK_RMENU);
    // The Windows keys have no generic code, so each passes its own vk through.
    case VK_LWIN:
    case VK_RWIN:
        return sided("Meta", "MetaLeft", "MetaRight", vk, vk == VK_RWIN);
    default:
        return false;
    }
}

} // namespace

// Letter and digit virtual keys equal their ASCII codes, which is why the first two ranges can
// cast vk straight to a character.
KeyDescription DescribeKey(unsigned vk, unsigned scanCode, bool extended, bool shift,
                           bool capsLock) {
    if (vk >= 'A' && vk <= 'Z') {
        char upper = static_cast<char>(vk);
        // Shift and Caps Lock cancel each other: with both on, the A key gives "a", with either
        // one alone "A".
        bool useUpper = shift != capsLock;
        char c = useUpper ? upper : static_cast<char>(upper - 'A' + 'a');
        return Make(std::string_view(&c, 1), std::string("Key") + upper, vk);
    }
    if (vk >= '0' && vk <= '9') {
        // Caps Lock plays no part for digits and punctuation; Shift alone picks the character.
        char c = shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
        return Make(std::string_view(&c, 1), std::string("Digit") + static_cast<char>(vk), vk);
    }
    for (const PrintableKey& p : kPunctuation) {
        if (p.vk == vk) {
            char c = shift ? p.shifted : p.plain;
            return Make(std::string_view(&c, 1), p.code, vk);
        }
    }
    // These codes arrive with NumLock on. With it off the same keys come as VK_HOME, VK_LEFT and
    // so on, and kNamedKeys handles them below.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        char digit = static_cast<char>('0' + (vk - VK_NUMPAD0));
        return Make(std::string_view(&digit, 1), std::string("Numpad") + digit, vk, 3);
    }
    for (const KeypadKey& k : kKeypadOperators) {
        if (k.vk == vk)
            return Make(k.key, k.code, vk, 3);
    }
    // Enter is the odd one: its extended form is the keypad's.
    if (vk == VK_RETURN)
        return Make("Enter", extended ? "NumpadEnter" : "Enter", vk, extended ? 3 : 0);
    // The function key codes are consecutive, so VK_F1 + 11 gives "F12", used as both key and
    // code.
    if (vk >= VK_F1 && vk <= VK_F24) {
        std::string name(1, 'F');
        name += std::to_string(vk - VK_F1 + 1);
        return Make(name, name, vk);
    }
    for (const NamedKey& n : kNamedKeys) {
        if (n.vk != vk)
            continue;
        // VK_HOME without the extended flag is "Home" with code "Numpad7" at location 3; with the
        // flag it is code "Home" at location 0.
        bool keypad = !n.keypadCode.empty() && !extended;
        return Make(n.key, keypad ? n.keypadCode : n.code, vk, keypad ? 3 : 0);
    }
    KeyDescription modifier;
    if (DescribeModifier(vk, scanCode, extended, modifier))
        return modifier;
    return Make("Unidentified", "", vk);
}

nlohmann::json KeyEventParams(const char* type, const KeyDescription& key, int modifiers,
                              bool autoRepeat, bool systemKey) {
    nlohmann::json params = {
        {"type", type},
        {"key", key.key},
        {"code", key.code},
        {"windowsVirtualKeyCode", key.keyCode},
        {"nativeVirtualKeyCode", key.keyCode},
        {"modifiers", modifiers},
    };
    // The keypad travels as its own flag rather than as location 3; locations 1 and 2 are passed
    // on, and 0 is left out.
    if (key.location == 3)
        params["isKeypad"] = true;
    else if (key.location != 0)
        params["location"] = key.location;
    // The optional flags are written only when true, so an absent one means false.
    if (autoRepeat)
        params["autoRepeat"] = true;
    if (systemKey)
        params["isSystemKey"] = true;
    return params;
}

nlohmann::json CharEventParams(const std::string& text, int modifiers) {
    // Each inner pair starts with a string, which makes nlohmann::json build an object here
    // instead of an array. Enter arrives as the text "\r", but its key must carry the DOM name.
    return {
        {"type", "char"},         {"text", text},
        {"unmodifiedText", text}, {"key", text == "\r" ? std::string("Enter") : text},
        {"modifiers", modifiers},
    };
}

int TypedTextModifiers(int modifiers) {
    // Ctrl+Alt+Shift keeps just Shift, while Alt without Ctrl stays as it is.
    if ((modifiers & kModifierCtrl) && (modifiers & kModifierAlt))
        return modifiers & ~(kModifierCtrl | kModifierAlt);
    return modifiers & ~kModifierCtrl;
}

// "Unidentified" and the empty-code keys also count as accelerators, since their names are longer
// than one character. Space (" ") and keypad digits do not.
bool IsAcceleratorKey(const KeyDescription& key, int modifiers) {
    if (modifiers & (kModifierCtrl | kModifierAlt))
        return true;
    // Printable keys are exactly those the DOM names by their one character.
    return key.key.size() != 1;
}

ClipboardShortcut ClassifyShortcut(unsigned vk, int modifiers) {
    constexpr int kCtrl = kModifierCtrl, kShift = kModifierShift;
    // The modifiers are compared for equality, not masked, so an extra one turns the shortcut off:
    // Ctrl+Shift+C and Ctrl+Alt+V both give None.
    if (modifiers == kCtrl) {
        switch (vk) {
        case 'A':
            return ClipboardShortcut::SelectAll;
        case 'C':
        case VK_INSERT:
            return ClipboardShortcut::Copy;
        case 'X':
            return ClipboardShortcut::Cut;
        case 'V':
            return ClipboardShortcut::Paste;
        default:
            return ClipboardShortcut::None;
        }
    }
    if (modifiers == kShift) {
        if (vk == VK_DELETE)
            return ClipboardShortcut::Cut;
        if (vk == VK_INSERT)
            return ClipboardShortcut::Paste;
    }
    if (modifiers == (kCtrl | kShift) && vk == 'V')
        return ClipboardShortcut::Paste;
    return ClipboardShortcut::None;
}

} // namespace rt
