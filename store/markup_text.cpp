/*
 * Copies the text unit by unit into a second string, so an ampersand written as part of an entity
 * is never escaped again.
 */
#include "store/markup_text.h"

std::wstring EscapeMarkup(const std::wstring& text, bool apostrophes) {
    std::wstring escaped;
    // Only a lower bound: an entity is longer than the unit it replaces, so the string may still
    // grow.
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'"':
            escaped += L"&quot;";
            break;
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'\'':
            if (apostrophes)
                escaped += L"&#39;";
            else
                escaped += c;
            break;
        case L'\0':
            escaped += L'\uFFFD';
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
