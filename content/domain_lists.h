// The request filter's built-in host lists. All entries are lower-case ASCII host names.
#pragma once

#include <string_view>

// Ad, analytics and tracking domains: a host matches an entry when it equals it or ends with a
// dot followed by it.
inline constexpr int BlockedDomainCount = 81;
extern const std::string_view BlockedDomains[BlockedDomainCount];

// Meta's own services (same matching). A page on one of them may load from the others, and the
// fingerprint script leaves them alone.
inline constexpr int MetaDomainCount = 7;
extern const std::string_view MetaDomains[MetaDomainCount];

// Sign-in and identity endpoints, never blocked: hosts matched exactly, and one suffix (written
// with its leading dot) that only longer hosts end with.
inline constexpr int SignInHostCount = 5;
extern const std::string_view SignInHosts[SignInHostCount];
extern const std::string_view SignInSuffix;
