#include "downloads/download_names.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "store/address.h"

namespace {

constexpr wchar_t kFallbackName[] = L"download";

// Extensions longer than this are no extension worth keeping when a name must be shortened.
constexpr size_t kMaxKeptExtension = 32;

// Numbered names past this many tries: something answers "taken" for every name.
constexpr int kMaxNumber = 9999;

// Format characters that reorder or hide the text around them: with them a name can show an
// extension it does not have ("photo" U+202E "gpj.exe" reads as "photoexe.jpg").
bool IsBidiOrInvisibleFormat(wchar_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool IsForbidden(wchar_t c) {
    return c < 0x20 || std::wstring_view(L"\"*/:<>?\\|").find(c) != std::wstring_view::npos ||
           IsBidiOrInvisibleFormat(c);
}

// An address's path segment as a person reads it: its %XX escapes undone as UTF-8. A segment
// with a broken escape, a character outside ASCII or bytes that are no UTF-8 stays as it is.
std::wstring Unescaped(const std::wstring& segment) {
    std::string bytes;
    for (size_t i = 0; i < segment.size(); ++i) {
        const wchar_t c = segment[i];
        if (c >= 0x80)
            return segment;
        if (c != L'%') {
            bytes += static_cast<char>(c);
            continue;
        }
        const int high = i + 2 < segment.size() ? HexDigitValue(segment[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(segment[i + 2]) : -1;
        if (low < 0)
            return segment;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (bytes.empty())
        return segment;
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return segment;
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        text.data(), length);
    return text;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
    const auto space = [](wchar_t c) { return std::iswspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), space);
    auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::wstring(first, last) : std::wstring();
}

void TrimTrailingDotsAndSpaces(std::wstring& name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
}

// Windows opens a device, not a file, for these base names whatever the extension.
bool IsReservedDeviceName(std::wstring base) {
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    static constexpr std::array<std::wstring_view, 7> kPlain = {
        L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end())
        return true;
    // COM1 to COM9 and LPT1 to LPT9, the superscript digits included.
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           ((base[3] >= L'1' && base[3] <= L'9') || base[3] == L'\u00b9' || base[3] == L'\u00b2' ||
            base[3] == L'\u00b3');
}

// Cuts text to at most length units without splitting a surrogate pair.
std::wstring CutTo(const std::wstring& text, size_t length) {
    if (text.size() <= length)
        return text;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

std::wstring Shorten(const std::wstring& name) {
    if (name.size() <= MaxDownloadNameLength)
        return name;
    const size_t dot = name.rfind(L'.');
    const size_t extensionLength = dot == std::wstring::npos ? 0 : name.size() - dot;
    if (dot == std::wstring::npos || extensionLength > kMaxKeptExtension)
        return CutTo(name, MaxDownloadNameLength);
    return CutTo(name.substr(0, dot), MaxDownloadNameLength - extensionLength) + name.substr(dot);
}

} // namespace

std::wstring NameFromContentDisposition(const std::wstring& value) {
    constexpr std::wstring_view kParameter = L"filename=";
    const size_t p = value.find(kParameter);
    if (p == std::wstring::npos)
        return {};
    const size_t open = value.find(L'"', p);
    const size_t close = open == std::wstring::npos ? open : value.find(L'"', open + 1);
    if (close != std::wstring::npos)
        return value.substr(open + 1, close - open - 1);
    const size_t start = p + kParameter.size();
    const size_t end = value.find(L';', start);
    return TrimWhiteSpace(value.substr(start, end == std::wstring::npos ? end : end - start));
}

std::wstring NameFromUri(const std::wstring& uri) {
    if (uri.empty())
        return {};
    const std::wstring address = uri.substr(0, uri.find_first_of(L"?#"));
    const size_t slash = address.rfind(L'/');
    if (slash == std::wstring::npos || slash + 1 == address.size())
        return kFallbackName;
    return Unescaped(address.substr(slash + 1));
}

std::wstring SafeDownloadName(const std::wstring& name) {
    std::wstring safe = name;
    std::replace_if(safe.begin(), safe.end(), IsForbidden, L'_');
    TrimTrailingDotsAndSpaces(safe);
    safe = Shorten(safe);
    // Shortening may leave a dot or a space at the new end.
    TrimTrailingDotsAndSpaces(safe);
    if (safe.empty())
        return kFallbackName;
    const size_t dot = safe.find(L'.');
    if (IsReservedDeviceName(safe.substr(0, dot)))
        safe.insert(dot == std::wstring::npos ? safe.size() : dot, L"_");
    return safe;
}

std::wstring DownloadFileName(const std::wstring& contentDisposition, const std::wstring& uri,
                              const std::wstring& engineName) {
    std::wstring name = NameFromContentDisposition(contentDisposition);
    if (name.empty())
        name = engineName;
    if (name.empty())
        name = NameFromUri(uri);
    return SafeDownloadName(name);
}

std::wstring NumberedName(const std::wstring& name, int n) {
    const size_t dot = name.rfind(L'.');
    const size_t split = dot == std::wstring::npos ? name.size() : dot;
    return name.substr(0, split) + L" (" + std::to_wstring(n) + L")" + name.substr(split);
}

std::wstring UnnumberedName(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    const size_t split = dot == std::wstring::npos ? name.size() : dot;
    if (split < 4 || name[split - 1] != L')')
        return name;
    size_t open = split - 2;
    while (open > 0 && iswdigit(name[open]))
        --open;
    if (open == split - 2 || name[open] != L'(' || open == 0 || name[open - 1] != L' ')
        return name;
    return name.substr(0, open - 1) + name.substr(split);
}

std::wstring FirstFreePath(const std::wstring& folder, const std::wstring& name,
                           const std::function<bool(const std::wstring& path)>& taken) {
    // A folder written with its trailing separator ("D:\\") gets no second one.
    const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
    const std::wstring prefix = separated ? folder : folder + L"\\";
    std::wstring path = prefix + name;
    for (int n = 2; taken(path); ++n) {
        if (n > kMaxNumber)
            return {};
        path = prefix + NumberedName(name, n);
    }
    return path;
}
