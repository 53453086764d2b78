// The ad and tracker blocker's decision: which requests get the empty response instead of
// reaching their server. Pure functions of the request, the page and the setting.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether a request for requestUri, made while the web view shows pageSource (empty when it
// cannot be read), is answered by the filter: only while ad blocking is on, never for the
// document the view shows itself, for a sign-in host or for a request between Meta's own
// services, and otherwise exactly when the host is a listed domain or a subdomain of one.
bool ShouldBlockRequest(std::wstring_view requestUri, std::wstring_view pageSource, bool adblock);

// False for an empty host; otherwise whether the host (any case) is one of Meta's services or a
// subdomain of one.
bool IsMetaHost(const std::wstring& host);

// The lists a filter decides by (lower-case ASCII hosts; the suffix with its leading dot).
struct FilterLists {
    std::span<const std::string_view> blocked;
    std::span<const std::string_view> meta;
    std::span<const std::string_view> signInHosts;
    std::string_view signInSuffix;
};
// The built-in lists of domain_lists.h.
FilterLists BuiltInFilterLists();

// The decision over any lists. The functions above use one over the built-in lists.
class RequestFilter {
public:
    explicit RequestFilter(const FilterLists& lists);

    bool ShouldBlock(std::wstring_view requestUri, std::wstring_view pageSource,
                     bool adblock) const;
    // The same decision read straight off the rule: the host from UrlHost, then a walk over the
    // blocked domains in order. The reference the fast decision is checked and measured against.
    bool ShouldBlockByWalk(const std::wstring& requestUri, const std::wstring& pageSource,
                           bool adblock) const;
    bool IsMetaHost(const std::wstring& host) const;

private:
    // Entries in an open-addressing table, hashed from their last character to their first,
    // so that one right-to-left pass over a host hashes all of its dot-suffixes.
    class HostSet {
    public:
        explicit HostSet(std::span<const std::string_view> entries);
        bool Contains(std::string_view host, std::uint32_t hash) const;
        bool Contains(std::string_view host) const;
        // Whether the host or any of its dot-suffixes is an entry.
        bool ContainsDomainOf(std::string_view host) const;

    private:
        std::vector<std::string_view> entries_;
        std::vector<std::uint32_t> hashes_;
        size_t mask_ = 0;
    };

    bool IsSignInHost(std::string_view host) const;

    FilterLists lists_;
    HostSet blocked_;
    HostSet meta_;
    HostSet signIn_;
};
