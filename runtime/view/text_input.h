#pragma once
// Pure rules for text that crosses the view: typed characters arriving as UTF-16 units, and
// text moving between the page and the Windows clipboard.

#include <optional>
#include <string>
#include <string_view>

namespace rt {

// WM_CHAR delivers a character outside the Basic Multilingual Plane as two messages, high
// then low surrogate; the page must get them as one character.
class SurrogateJoiner {
public:
    // Returns the text complete with this unit, or nothing while a high surrogate waits. A
    // high surrogate followed by anything but a low one is dropped.
    std::optional<std::u16string> Feed(char16_t unit);

private:
    char16_t pendingHigh_ = 0;
};

// UTF conversions; malformed input becomes U+FFFD rather than failing.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Whether typed text goes to the page: control characters are keyboard shortcuts, not text,
// except the carriage return Enter types.
bool IsTypedText(std::u16string_view text);

// Clipboard text for the page: UTF-8 with "\n" line ends, cut at a NUL (the clipboard's text
// ends there).
std::string TextForPage(std::u16string_view clipboardText);
// Page text for the clipboard: UTF-16 with "\r\n" line ends, as Windows programs expect.
std::u16string TextForClipboard(std::string_view pageText);

// The page script that reports the selected text (of the focused text field or the
// document), and for a cut also deletes it where it is editable.
std::string SelectionScript(bool cut);
// The same for one document, run in each frame's: the selected text when the keyboard is in
// this document itself (not in a frame of it), else null. Whatever the frame's origin.
std::string FocusedDocumentSelectionScript(bool cut);

} // namespace rt
