#include "store/settings.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

#include "store/data_folder.h"
#include "store/saved_scripts.h"

SettingsRecord Settings;

const AccentColorRow AccentColors[AccentColorCount] = {
    {L"Blue", RGB(0x1A, 0x73, 0xE8), RGB(0x8A, 0xB4, 0xF8)},
    {L"Purple", RGB(0x7C, 0x3A, 0xED), RGB(0xA7, 0x8B, 0xFA)},
    {L"Teal", RGB(0x00, 0x96, 0x88), RGB(0x4D, 0xB6, 0xAC)},
    {L"Orange", RGB(0xE6, 0x7E, 0x22), RGB(0xFF, 0xA7, 0x26)},
    {L"Pink", RGB(0xDB, 0x27, 0x77), RGB(0xF4, 0x72, 0xB6)},
    {L"Green", RGB(0x16, 0xA3, 0x4A), RGB(0x4A, 0xDE, 0x80)},
};

namespace {

const wchar_t Section[] = L"General";
// Text values come back cut to this many UTF-16 units (an 8192-unit read buffer).
const size_t MaxTextLength = 8191;
// The most of the file that is read: every value the browser writes, the script's two forms at
// their longest included, takes a small part of it.
const size_t MaxSettingsFileBytes = 1u << 20;
const std::int32_t FallbackSeed = 0x5EED1234;
const COLORREF LightBase = RGB(0xFF, 0xFF, 0xFF);
const COLORREF DarkBase = RGB(0x20, 0x21, 0x24);

// An INI value holds one line and loses white space at its ends and enclosing quotes. When "lastjs"
// would not come back as written, the exact text also goes under this key, escaped to plain ASCII
// without white space, followed by the "lastjs" value it belongs to: a "lastjs" changed by anyone
// else then wins.
const wchar_t ExactScriptKey[] = L"lastjs_text";

const AccentColorRow& CurrentAccentRow() {
    return AccentColors[Settings.accent >= 0 && Settings.accent < AccentColorCount ? Settings.accent
                                                                                   : 0];
}

// The value of a key in file, or its absence reported through found. Reads the whole value
// however long it is; callers apply the length cut themselves.
std::wstring ReadText(const std::wstring& file, const wchar_t* key, const wchar_t* fallback,
                      bool* found = nullptr) {
    // A default that no real value can equal tells a missing key from an empty one.
    const wchar_t* missing = L"\x01missing\x01";
    std::wstring buffer(8192, L'\0');
    for (;;) {
        DWORD length = GetPrivateProfileStringW(Section, key, missing, buffer.data(),
                                                static_cast<DWORD>(buffer.size()), file.c_str());
        if (length + 1 < buffer.size() || buffer.size() >= (1u << 24)) {
            buffer.resize(length);
            break;
        }
        buffer.assign(buffer.size() * 2, L'\0');
    }
    bool present = buffer != missing;
    if (found) {
        *found = present;
    }
    return present ? buffer : std::wstring(fallback);
}

std::wstring ReadCutText(const wchar_t* key, const wchar_t* fallback) {
    std::wstring text = ReadText(Settings.iniPath, key, fallback);
    if (text.size() > MaxTextLength) {
        text.resize(MaxTextLength);
    }
    return text;
}

int ReadInt(const wchar_t* key, int fallback) {
    return static_cast<int>(
        GetPrivateProfileIntW(Section, key, fallback, Settings.iniPath.c_str()));
}

void WriteText(const std::wstring& file, const wchar_t* key, const std::wstring& value) {
    WritePrivateProfileStringW(Section, key, value.c_str(), file.c_str());
}

void WriteInt(const std::wstring& file, const wchar_t* key, int value) {
    WriteText(file, key, std::to_wstring(value));
}

void WriteFlag(const std::wstring& file, const wchar_t* key, bool value) {
    WriteText(file, key, value ? L"1" : L"0");
}

// The profile functions rewrite the whole file for every key, so a crash between or during
// them would leave a file with some keys, or none. Every change goes to a copy that replaces
// the file once it holds all of them.
void ChangeSettingsFile(const std::function<void(const std::wstring& file)>& writes,
                        const ReplaceFileStep& replace = MoveFileReplacing) {
    EditFileAtomically(Settings.iniPath, writes, replace);
}

// JSON escaping, then every unit outside printable ASCII as \uXXXX.
std::wstring EscapeToAscii(const std::wstring& text) {
    std::wstring escaped;
    for (wchar_t c : JsonEscape(text)) {
        if (c > L' ' && c < 0x7F) {
            escaped += c;
        } else {
            wchar_t unit[8];
            swprintf(unit, 8, L"\\u%04x", static_cast<unsigned>(c));
            escaped += unit;
        }
    }
    return escaped;
}

// Splits "<escaped text>\"<escaped lastjs>\"" at its unescaped quotes.
bool SplitExactScript(const std::wstring& value, std::wstring* text, std::wstring* plain) {
    std::wstring parts[2];
    size_t part = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == L'\\' && i + 1 < value.size()) {
            parts[part] += value[i];
            parts[part] += value[++i];
        } else if (value[i] == L'"') {
            if (++part == 2) {
                if (i + 1 != value.size()) {
                    return false;
                }
                *text = JsonUnescape(parts[0]);
                *plain = JsonUnescape(parts[1]);
                return true;
            }
        } else {
            parts[part] += value[i];
        }
    }
    return false;
}

// The profile functions keep a file that begins with a UTF-16 byte-order mark in UTF-16, and
// any other file in the ANSI code page, where text outside that page comes back as "?". So the
// file is made UTF-16 before it is read or written: a missing one is created holding only the
// mark, an ANSI one is converted once, decoded with the ANSI code page exactly as the profile
// functions read it, so every value of an existing file reads as before. A file that exists but
// cannot be read is left alone.
void MakeSettingsFileUnicode() {
    const std::wstring& path = Settings.iniPath;
    if (path.empty()) {
        return;
    }
    std::string bytes;
    bool whole = false;
    if (!ReadFileHead(path, MaxSettingsFileBytes, bytes, &whole)) {
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return;
        }
        whole = true; // missing: created below
    }
    const bool isUnicode = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    // Made UTF-16 below, an ANSI file takes twice its bytes and the mark.
    const size_t limit = isUnicode ? MaxSettingsFileBytes : MaxSettingsFileBytes / 2 - 1;
    if (bytes.size() > limit) {
        bytes.resize(limit);
        whole = false;
    }
    if (!whole) {
        // The browser's own values stay far below the limit: a file past it was grown by someone
        // else, and the profile functions would read all of it for every value. It keeps its
        // whole lines within the limit.
        size_t keep = 0;
        if (isUnicode) {
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                if (bytes[i] == '\n' && bytes[i + 1] == '\0') {
                    keep = i + 2;
                }
            }
        } else {
            keep = bytes.rfind('\n') + 1; // 0 when there is none
        }
        bytes.resize(isUnicode ? std::max<size_t>(keep, 2) : keep);
        if (isUnicode) {
            WriteFileAtomically(path, bytes);
            return;
        }
    } else if (isUnicode) {
        return;
    }
    std::wstring text;
    if (!bytes.empty()) {
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, 0);
        text.assign(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                            length);
    }
    std::string unicode = "\xFF\xFE";
    for (wchar_t unit : text) {
        unicode += static_cast<char>(unit & 0xFF);
        unicode += static_cast<char>((unit >> 8) & 0xFF);
    }
    WriteFileAtomically(path, unicode);
}

std::wstring LoadLastScript() {
    std::wstring plain = ReadText(Settings.iniPath, L"lastjs", L"");
    bool found = false;
    std::wstring exact = ReadText(Settings.iniPath, ExactScriptKey, L"", &found);
    std::wstring text;
    std::wstring belongsTo;
    if (found && SplitExactScript(exact, &text, &belongsTo) && belongsTo == plain) {
        plain = text;
    }
    if (plain.size() > MaxTextLength) {
        plain.resize(MaxTextLength);
    }
    return plain;
}

void SaveLastScript(const std::wstring& file, const std::wstring& text) {
    // The plain key keeps the first line, written exactly as a one-line value always was.
    std::wstring firstLine = text.substr(0, text.find_first_of(L"\r\n"));
    WriteText(file, L"lastjs", firstLine);
    std::wstring readBack = ReadText(file, L"lastjs", L"");
    if (readBack == text) {
        bool found = false;
        ReadText(file, ExactScriptKey, L"", &found);
        if (found) {
            WritePrivateProfileStringW(Section, ExactScriptKey, nullptr, file.c_str());
        }
        return;
    }
    WriteText(file, ExactScriptKey, EscapeToAscii(text) + L"\"" + EscapeToAscii(readBack) + L"\"");
}

// Read as text: a damaged value must not read as 0, which means "never".
int ReadTabRest() {
    const std::wstring text = ReadText(Settings.iniPath, L"tabrest", L"");
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return DefaultTabRestSeconds;
    const int seconds = std::stoi(text);
    return seconds <= MaxTabRestSeconds ? seconds : DefaultTabRestSeconds;
}

bool SeedDrawn = false; // by ReadSettings, and not written yet

} // namespace

void LoadSettings() {
    ReadSettings();
    SaveDrawnSeed();
}

void SaveDrawnSeed() {
    if (!std::exchange(SeedDrawn, false))
        return;
    MakeSettingsFileUnicode();
    // The seed must stay stable for the data folder: this is the only place it is written.
    ChangeSettingsFile(
        [](const std::wstring& file) { WriteInt(file, L"fp_seed", Settings.fp_seed); });
}

void ReadSettings() {
    Settings.iniPath = DataFolder() + L"\\settings.ini";
    SeedDrawn = false;
    // A missing file reads as every default; it is made when something is first written.
    if (GetFileAttributesW(Settings.iniPath.c_str()) != INVALID_FILE_ATTRIBUTES)
        MakeSettingsFileUnicode();

    bool themeFound = false;
    std::wstring theme = ReadText(Settings.iniPath, L"theme", L"light", &themeFound);
    Settings.theme = themeFound && theme == L"dark" ? 1 : 0;
    Settings.desktop = ReadInt(L"desktop", 0) != 0;
    Settings.adblock = ReadInt(L"adblock", 1) != 0;

    Settings.fp_seed = ReadInt(L"fp_seed", 0);
    if (Settings.fp_seed == 0) {
        std::random_device source;
        std::uint32_t drawn = source();
        Settings.fp_seed = drawn != 0 ? static_cast<std::int32_t>(drawn) : FallbackSeed;
        SeedDrawn = true;
    }

    Settings.lastjs = LoadLastScript();

    int accent = ReadInt(L"accent", 0);
    Settings.accent = static_cast<unsigned>(accent) < 6 ? accent : 0;
    int search = ReadInt(L"search", 0);
    Settings.search = static_cast<unsigned>(search) < 4 ? search : 0;
    Settings.homepage = ReadCutText(L"homepage", L"");
    int startup = ReadInt(L"startup", 0);
    Settings.startup = static_cast<unsigned>(startup) <= StartupContinue ? startup : 0;
    int zoom = ReadInt(L"zoom", 100);
    Settings.zoom = zoom >= 50 && zoom <= 200 ? zoom : 100;
    Settings.downloadfolder = ReadCutText(L"downloadfolder", L"");
    Settings.fingerprint = ReadInt(L"fingerprint", 1) != 0;
    Settings.tabrest = ReadTabRest();
}

void SaveSettings(const ReplaceFileStep& replace) {
    MakeSettingsFileUnicode();
    const auto writes = [](const std::wstring& file) {
        WriteText(file, L"theme", Settings.theme == 1 ? L"dark" : L"light");
        WriteFlag(file, L"desktop", Settings.desktop);
        WriteFlag(file, L"adblock", Settings.adblock);
        SaveLastScript(file, Settings.lastjs);
        WriteInt(file, L"accent", Settings.accent);
        WriteInt(file, L"search", Settings.search);
        WriteText(file, L"homepage", Settings.homepage);
        WriteInt(file, L"startup", Settings.startup);
        WriteInt(file, L"zoom", Settings.zoom);
        WriteText(file, L"downloadfolder", Settings.downloadfolder);
        WriteFlag(file, L"fingerprint", Settings.fingerprint);
        WriteInt(file, L"tabrest", Settings.tabrest);
    };
    ChangeSettingsFile(writes, replace);
}

COLORREF AccentColor() {
    const AccentColorRow& row = CurrentAccentRow();
    return Settings.theme == 1 ? row.dark : row.light;
}

COLORREF AccentTint() {
    const AccentColorRow& row = CurrentAccentRow();
    return Settings.theme == 1 ? BlendColor(row.dark, DarkBase, 26)
                               : BlendColor(row.light, LightBase, 16);
}

COLORREF BlendColor(COLORREF a, COLORREF b, int p) {
    auto channel = [p](BYTE x, BYTE y) { return static_cast<BYTE>((x * p + y * (100 - p)) / 100); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}
