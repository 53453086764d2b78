#include "downloads/page_file_names.h"

#include "downloads/download_names.h"
#include "store/address.h"

namespace {

constexpr wchar_t kFallbackStem[] = L"page";

} // namespace

std::wstring PageFileName(const std::wstring& title, const std::wstring& url,
                          const std::wstring& extension) {
    // Line breaks and tabs of a title are its layout, not its name.
    std::wstring stem = OneLine(title);
    // Dots at the stem's end would stand before the extension ("Notes..pdf").
    while (!stem.empty() && (stem.back() == L'.' || stem.back() == L' '))
        stem.pop_back();
    // Only an address with a host names one: "data:" and "about:" pages have none.
    if (stem.empty() && url.find(L"://") != std::wstring::npos)
        stem = UrlHost(url);
    if (stem.empty())
        stem = kFallbackStem;
    return SafeDownloadName(stem + extension);
}
