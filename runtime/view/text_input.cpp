/*
 * Turns UTF-16 and UTF-8 text into one another and builds the page scripts that read a selection.
 * Typed units pass through a joiner, which is the one piece of state kept between calls. Clipboard
 * text has its line ends changed while it is UTF-16, so the page direction converts last and the
 * clipboard direction converts first. Both converters replace malformed input and go on. The two
 * selection scripts share one body and differ in how they choose the document it reads.
 */
#include "view/text_input.h"

#include <cstdint>

namespace rt {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The lead byte's high bits give the sequence length, and each later byte carries six bits: U+20AC
// becomes E2 82 AC. Callers must pass a valid code point, as nothing here rejects surrogates or
// values past U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Past U+FFFF, the 20 bits left after subtracting 0x10000 are split in two: U+1F600 leaves 0xF600,
// giving D83D then DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

} // namespace

std::optional<std::u16string> SurrogateJoiner::Feed(char16_t unit) {
    if (IsHigh(unit)) {
        // A second high surrogate in a row replaces the one waiting.
        pendingHigh_ = unit;
        return std::nullopt;
    }
    char16_t high = pendingHigh_;
    // Cleared before the unit is looked at, so a stale high half can't join a later low one.
    pendingHigh_ = 0;
    if (IsLow(unit)) {
        // A low surrogate with no high one before it yields nothing.
        if (!high)
            return std::nullopt;
        return std::u16string{high, unit};
    }
    return std::u16string(1, unit);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                         (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            AppendUtf8(out, c);
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<uint8_t>(text[i]);
        // Zero marks a byte that can't start a sequence, such as a stray continuation byte.
        int length = byte < 0x80         ? 1
                     : (byte >> 5) == 6  ? 2
                     : (byte >> 4) == 14 ? 3
                     : (byte >> 3) == 30 ? 4
                                         : 0;
        if (length == 0 || i + length > text.size()) {
            AppendUtf16(out, kReplacement);
            // Only one byte is skipped, so decoding resumes at the next possible start; a text
            // ending in E2 82 gives two replacement characters.
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

bool IsTypedText(std::u16string_view text) {
    if (text.empty())
        return false;
    if (text == u"\r")
        return true;
    // Only a lone unit can be refused here; a joined surrogate pair has size 2 and passes.
    return !(text.size() == 1 && (text[0] < 0x20 || text[0] == 0x7F));
}

std::string TextForPage(std::u16string_view clipboardText) {
    // Without a NUL, find returns npos and substr keeps the whole text.
    std::u16string_view text = clipboardText.substr(0, clipboardText.find(u'\0'));
    std::u16string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            lines += u'\n';
            // Skipping the LF of a CR LF pair keeps it one line end: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            lines += text[i];
        }
    }
    return Utf16ToUtf8(lines);
}

std::u16string TextForClipboard(std::string_view pageText) {
    std::u16string text = Utf8ToUtf16(pageText);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks back at the input, not at the output, so an existing CR LF isn't given a second
        // CR; a lone CR passes unchanged.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

namespace {

// The selected text of doc's focused text field, or of doc itself; for a cut also deleted where
// it is editable. Expects doc and el (doc's focused element) to be set.
std::string SelectedTextOf(bool cut) {
    std::string script = R"JS(
  let text = '', editable = false;
  if (el && (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT') &&
      typeof el.selectionStart === 'number' && el.selectionStart !== null) {
    text = el.value.substring(el.selectionStart, el.selectionEnd);
    editable = !el.readOnly && !el.disabled && el.type !== 'password';
    if (el.type === 'password') text = '';
  } else {
    text = String(doc.getSelection ? doc.getSelection() : '');
    editable = !!(el && el.isContentEditable);
  }
)JS";
    // The deletion comes after the text was read and before the return. A password field yields
    // empty text, so it is neither reported nor deleted.
    if (cut)
        script += "  if (text && editable) doc.execCommand('delete');\n";
    script += "  return text;\n";
    return script;
}

} // namespace

// The walk stops at a frame whose document can't be reached, and the selection is then read from
// the last document reached.
std::string SelectionScript(bool cut) {
    // Selections inside text fields are not part of the document's selection, and a focused
    // same-origin frame holds its own; walk down to the focused element first.
    return R"JS((() => {
  let doc = document, el = doc.activeElement;
  while (el && (el.tagName === 'IFRAME' || el.tagName === 'FRAME')) {
    let inner = null;
    try { inner = el.contentDocument; } catch (e) {}
    if (!inner) break;
    doc = inner; el = doc.activeElement;
  }
)JS" + SelectedTextOf(cut) +
           "})()";
}

// Null means this document doesn't hold the keyboard, while an empty string means it does but has
// nothing selected.
std::string FocusedDocumentSelectionScript(bool cut) {
    // A document holding the keyboard in one of its frames has that frame as its focused
    // element: the frame's own document answers instead.
    return R"JS((() => {
  const doc = document, el = doc.activeElement;
  if (!doc.hasFocus() || (el && /^(IFRAME|FRAME|OBJECT|EMBED)$/.test(el.tagName))) return null;
)JS" + SelectedTextOf(cut) +
           "})()";
}

} // namespace rt
