// The decision comes in two forms that must always agree. The walk reads the rule as written:
// the host from UrlHost, the Meta flags, the sign-in hosts, then each blocked domain in turn.
// The fast form reads the host into a buffer without allocating and, instead of walking every
// entry, looks each of the host's dot-suffixes (the host itself, then what follows each dot) up
// in a hash set: a host matches an entry exactly when one of its dot-suffixes equals it.
#include "content/request_filter.h"

#include <algorithm>

#include "content/domain_lists.h"
#include "store/address.h"

namespace {

// ---- The walk ----------------------------------------------------------------------------------

// host equals entry, or ends with a dot followed by entry.
bool MatchesDomain(const std::wstring& host, std::string_view entry) {
    if (host.size() < entry.size())
        return false;
    const size_t offset = host.size() - entry.size();
    for (size_t i = 0; i < entry.size(); ++i) {
        if (host[offset + i] != static_cast<unsigned char>(entry[i]))
            return false;
    }
    return offset == 0 || host[offset - 1] == L'.';
}

bool MatchesAnyDomain(const std::wstring& host, std::span<const std::string_view> list) {
    for (std::string_view entry : list) {
        if (MatchesDomain(host, entry))
            return true;
    }
    return false;
}

bool EndsWith(const std::wstring& host, std::string_view suffix) {
    return host.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), host.end() - suffix.size(),
                      [](char a, wchar_t b) { return static_cast<unsigned char>(a) == b; });
}

// ---- The fast form -----------------------------------------------------------------------------

constexpr size_t kMaxFastHost = 255; // longer authorities take the walk

constexpr std::uint32_t kHashStart = 2166136261u;
constexpr std::uint32_t HashStep(std::uint32_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}
std::uint32_t ReverseHash(std::string_view text) {
    std::uint32_t hash = kHashStart;
    for (size_t i = text.size(); i > 0; --i)
        hash = HashStep(hash, text[i - 1]);
    return hash;
}

// A host read the way UrlHost reads it, lower-cased into a buffer of its own.
struct HostBuffer {
    char text[kMaxFastHost];
    size_t size = 0;
    std::string_view View() const { return {text, size}; }
};

// False when the host is too long or not ASCII: the caller then takes the walk, whose
// lower-casing decides what such characters become.
bool ReadHost(std::wstring_view url, HostBuffer& host) {
    const size_t scheme = url.find(L"://");
    const size_t begin = scheme == std::wstring_view::npos ? 0 : scheme + 3;
    size_t end = url.find_first_of(L"/?#", begin);
    if (end == std::wstring_view::npos)
        end = url.size();
    host.size = 0;
    for (size_t i = begin; i < end; ++i) {
        wchar_t c = url[i];
        if (c == L':')
            break;
        if (c >= 0x80 || host.size == kMaxFastHost)
            return false;
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        host.text[host.size++] = static_cast<char>(c);
    }
    return true;
}

const RequestFilter& BuiltInFilter() {
    static const RequestFilter filter(BuiltInFilterLists());
    return filter;
}

} // namespace

FilterLists BuiltInFilterLists() {
    return {BlockedDomains, MetaDomains, SignInHosts, SignInSuffix};
}

bool ShouldBlockRequest(std::wstring_view requestUri, std::wstring_view pageSource, bool adblock) {
    return BuiltInFilter().ShouldBlock(requestUri, pageSource, adblock);
}

bool IsMetaHost(const std::wstring& host) {
    return BuiltInFilter().IsMetaHost(host);
}

// ---- RequestFilter -----------------------------------------------------------------------------

RequestFilter::HostSet::HostSet(std::span<const std::string_view> entries) {
    // A power of two at least three times the entries keeps probe runs short.
    size_t slots = 8;
    while (slots < entries.size() * 3)
        slots *= 2;
    entries_.assign(slots, {});
    hashes_.assign(slots, 0);
    mask_ = slots - 1;
    for (std::string_view entry : entries) {
        const std::uint32_t hash = ReverseHash(entry);
        size_t slot = hash & mask_;
        while (!entries_[slot].empty() && entries_[slot] != entry)
            slot = (slot + 1) & mask_;
        entries_[slot] = entry;
        hashes_[slot] = hash;
    }
}

bool RequestFilter::HostSet::Contains(std::string_view host, std::uint32_t hash) const {
    for (size_t slot = hash & mask_; !entries_[slot].empty(); slot = (slot + 1) & mask_) {
        if (hashes_[slot] == hash && entries_[slot] == host)
            return true;
    }
    return false;
}

bool RequestFilter::HostSet::Contains(std::string_view host) const {
    return Contains(host, ReverseHash(host));
}

bool RequestFilter::HostSet::ContainsDomainOf(std::string_view host) const {
    std::uint32_t hash = kHashStart;
    for (size_t i = host.size(); i > 0; --i) {
        hash = HashStep(hash, host[i - 1]);
        if ((i == 1 || host[i - 2] == '.') && Contains(host.substr(i - 1), hash))
            return true;
    }
    return false;
}

RequestFilter::RequestFilter(const FilterLists& lists)
    : lists_(lists), blocked_(lists.blocked), meta_(lists.meta), signIn_(lists.signInHosts) {}

bool RequestFilter::IsMetaHost(const std::wstring& host) const {
    return !host.empty() && MatchesAnyDomain(ToLower(host), lists_.meta);
}

bool RequestFilter::IsSignInHost(std::string_view host) const {
    return signIn_.Contains(host) ||
           (host.size() > lists_.signInSuffix.size() && host.ends_with(lists_.signInSuffix));
}

bool RequestFilter::ShouldBlockByWalk(const std::wstring& requestUri,
                                      const std::wstring& pageSource, bool adblock) const {
    if (!adblock || requestUri.empty())
        return false;
    // The document the view shows is never blocked.
    if (!pageSource.empty() && pageSource == requestUri)
        return false;
    const std::wstring requestHost = UrlHost(requestUri);
    const std::wstring pageHost = UrlHost(pageSource);
    const bool pageIsMeta = IsMetaHost(pageHost);
    const bool requestIsMeta = IsMetaHost(requestHost);
    if (requestHost.empty())
        return false;
    const std::wstring host = ToLower(requestHost);
    for (std::string_view signIn : lists_.signInHosts) {
        if (host.size() == signIn.size() && EndsWith(host, signIn))
            return false;
    }
    if (host.size() > lists_.signInSuffix.size() && EndsWith(host, lists_.signInSuffix))
        return false;
    if (!MatchesAnyDomain(host, lists_.blocked))
        return false;
    return !(pageIsMeta && requestIsMeta);
}

bool RequestFilter::ShouldBlock(std::wstring_view requestUri, std::wstring_view pageSource,
                                bool adblock) const {
    if (!adblock || requestUri.empty())
        return false;
    if (!pageSource.empty() && pageSource == requestUri)
        return false;
    HostBuffer host;
    if (!ReadHost(requestUri, host))
        return ShouldBlockByWalk(std::wstring(requestUri), std::wstring(pageSource), true);
    const std::string_view requestHost = host.View();
    if (requestHost.empty() || !blocked_.ContainsDomainOf(requestHost) || IsSignInHost(requestHost))
        return false;
    // Listed: only a request between Meta's own services passes now.
    if (!meta_.ContainsDomainOf(requestHost))
        return true;
    HostBuffer page;
    if (!ReadHost(pageSource, page))
        return !IsMetaHost(UrlHost(std::wstring(pageSource)));
    return !meta_.ContainsDomainOf(page.View());
}
