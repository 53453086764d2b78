// Registrable domains by the public suffix list: "a.example.co.uk" and "b.example.co.uk" are one
// site, "a.github.io" and "b.github.io" two. Pure; built once from the list's text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

class PublicSuffixes {
public:
    PublicSuffixes() = default;
    // The list in its published format: one rule a line, "//" comments, "*." wildcards and "!"
    // exceptions. Lines it cannot read are skipped.
    explicit PublicSuffixes(std::string_view listText);

    // The host's public suffix plus one label, for a lower-case host. A host that is itself a
    // public suffix, an IP address or a single label is its own registrable domain.
    std::string_view RegistrableDomain(std::string_view host) const;

    size_t RuleCount() const { return rules_.size() + wildcards_.size() + exceptions_.size(); }

private:
    std::unordered_set<std::string_view> rules_;
    std::unordered_set<std::string_view> wildcards_; // the part after "*."
    std::unordered_set<std::string_view> exceptions_;
    std::string text_; // the rules' characters, which the sets view
};

// The list Debian ships, embedded at build time.
const PublicSuffixes& BuiltInPublicSuffixes();
