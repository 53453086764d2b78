// The browser's own JavaScript for web pages: constant texts, only the fingerprint script takes a
// value. Every page-visible name they define starts with "__qb" (or is a standard speech name
// the page lacks), and each script installs once per window behind its guard.
#pragma once

#include <cstdint>
#include <string>

// Noise on canvas read-backs and fixed WebGL vendor strings, seeded per data folder; Meta's
// sites are left alone.
std::wstring FingerprintScript(std::int32_t seed);

// The Web Speech API served through the browser's web messages.
const wchar_t* SpeechPolyfillScript();

// Hides sponsored posts on Facebook and skips sponsored reels.
const wchar_t* SponsoredPostHiderScript();

// The dark theme's page style, inserted as soon as the document has its root element; never on
// pages loaded from a string or on the home page.
const wchar_t* DarkModeScript();
