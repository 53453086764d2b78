#include "store/saved_scripts.h"

#include <cwchar>

#include "store/data_folder.h"

namespace {

std::wstring ScriptsPath() {
    return DataFolder() + L"\\" + ScriptsFileName;
}

// Finds the closing quote of a string value whose opening quote is at open; a backslash skips
// the unit after it. Returns npos when the text ends first.
size_t FindClosingQuote(const std::wstring& text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == L'\\') {
            ++i;
        } else if (text[i] == L'"') {
            return i;
        }
    }
    return std::wstring::npos;
}

int LenientHexValue(wchar_t c) {
    if (c <= L'9') {
        return c - L'0';
    }
    // Digits are not validated: anything above "9" counts as its upper-case form minus 55.
    wchar_t upper = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    return upper - 55;
}

} // namespace

std::wstring JsonEscape(const std::wstring& text) {
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        switch (c) {
        case L'\t':
            escaped += L"\\t";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        case L'"':
            escaped += L"\\\"";
            break;
        case L'\\':
            escaped += L"\\\\";
            break;
        default:
            if (c < 0x20) {
                wchar_t unit[8];
                swprintf(unit, 8, L"\\u%04x", static_cast<unsigned>(c));
                escaped += unit;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

std::wstring JsonUnescape(const std::wstring& text) {
    std::wstring plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c != L'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        wchar_t next = text[++i];
        switch (next) {
        case L'n':
            plain += L'\n';
            break;
        case L'r':
            plain += L'\r';
            break;
        case L't':
            plain += L'\t';
            break;
        case L'u':
            if (i + 4 < text.size()) {
                unsigned value = 0;
                for (size_t k = 1; k <= 4; ++k) {
                    value = value * 16 + static_cast<unsigned>(LenientHexValue(text[i + k]));
                }
                plain += static_cast<wchar_t>(value & 0xFFFF);
                i += 4;
            }
            // Fewer than four units after "\u": both are dropped, the rest passes through.
            break;
        default:
            plain += next;
        }
    }
    return plain;
}

std::wstring FormatScripts(const std::vector<SavedScript>& scripts) {
    std::wstring text = L"[";
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (i > 0) {
            text += L',';
        }
        text += L"{\"name\":\"" + JsonEscape(scripts[i].name) + L"\",\"code\":\"" +
                JsonEscape(scripts[i].code) + L"\"}";
    }
    text += L"]";
    return text;
}

std::vector<SavedScript> ParseScripts(const std::wstring& text, size_t maxScripts) {
    // A forward scan relying on the writer's member order: a file cut short or damaged keeps
    // every complete record before the damage.
    std::vector<SavedScript> scripts;
    size_t position = 0;
    while (scripts.size() < maxScripts) {
        size_t nameKey = text.find(L"\"name\"", position);
        if (nameKey == std::wstring::npos) {
            break;
        }
        size_t nameOpen = text.find(L'"', nameKey + 6);
        if (nameOpen == std::wstring::npos) {
            break;
        }
        size_t nameClose = FindClosingQuote(text, nameOpen);
        if (nameClose == std::wstring::npos) {
            break;
        }
        size_t codeKey = text.find(L"\"code\"", nameClose);
        if (codeKey == std::wstring::npos) {
            break;
        }
        size_t codeOpen = text.find(L'"', codeKey + 6);
        if (codeOpen == std::wstring::npos) {
            break;
        }
        size_t codeClose = FindClosingQuote(text, codeOpen);
        if (codeClose == std::wstring::npos) {
            break;
        }
        scripts.push_back({JsonUnescape(text.substr(nameOpen + 1, nameClose - nameOpen - 1)),
                           JsonUnescape(text.substr(codeOpen + 1, codeClose - codeOpen - 1))});
        position = codeClose + 1;
    }
    return scripts;
}

namespace {

std::vector<SavedScript> ReadScriptsWithin(const std::wstring& path, bool* cut) {
    // A record cut at the limit has no closing quote and is dropped like any damaged one.
    bool whole = false;
    const std::wstring text = ReadUtf8FileHead(path, MaxScriptsFileBytes, &whole);
    // One record past the limit is parsed only to learn that it is there.
    std::vector<SavedScript> scripts = ParseScripts(text, MaxSavedScripts + 1);
    const bool more = scripts.size() > MaxSavedScripts;
    if (more) {
        scripts.pop_back();
    }
    if (cut) {
        *cut = more || (!whole && !FileIsMissing(path));
    }
    return scripts;
}

} // namespace

std::vector<SavedScript> ReadScripts(const std::wstring& path) {
    return ReadScriptsWithin(path, nullptr);
}

std::vector<SavedScript> LoadScripts(bool* cut) {
    return ReadScriptsWithin(ScriptsPath(), cut);
}

namespace {

// How many scripts from the first on fit the caps once written.
size_t ScriptsThatFit(const std::vector<SavedScript>& scripts) {
    size_t bytes = 2; // the brackets
    size_t kept = 0;
    for (; kept < scripts.size() && kept < MaxSavedScripts; ++kept) {
        bytes += Utf8Size(FormatScripts({scripts[kept]})) - 2 + (kept > 0 ? 1 : 0);
        if (bytes > MaxScriptsFileBytes) {
            break;
        }
    }
    return kept;
}

} // namespace

bool ScriptsFit(const std::vector<SavedScript>& scripts) {
    return ScriptsThatFit(scripts) == scripts.size();
}

void SaveScripts(const std::vector<SavedScript>& scripts) {
    const std::vector<SavedScript> kept(scripts.begin(), scripts.begin() + ScriptsThatFit(scripts));
    WriteUtf8File(ScriptsPath(), FormatScripts(kept));
}
