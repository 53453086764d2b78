// The text side of speech: language identifiers, the markup a voice is given, and the one-line
// calls that carry recognition events into a page. Pure functions on UTF-16 text.
#pragma once

#include <cstdint>
#include <string>

// A language tag ("fr-CA") as a Windows language identifier: the primary language of the tag
// with the default sublanguage; the region is ignored, and an unknown or empty tag gives
// English (0x409).
std::uint16_t LangIdFromTag(const std::wstring& tag);

// The token attribute that asks for a language: "Language=40c" (lower-case hexadecimal).
std::wstring LanguageAttribute(const std::wstring& tag);

// A page's rate or pitch (1 is normal) as a speech level from -10 to 10: ten steps per unit
// away from 1, truncated toward zero. Computed in floating point and clamped before it becomes
// an integer, so no page value overflows; NaN counts as the normal value.
int SpeechLevel(double value);

// The text with '"', '&', '<' and '>' written as entities (EscapeMarkup without apostrophes).
std::wstring EscapeSpeechText(const std::wstring& text);

// What the voice speaks: the escaped text inside rate and pitch elements.
std::wstring SpeechMarkup(const std::wstring& text, double rate, double pitch);

// Calls into a page's recognition callbacks.
std::wstring SpeechStartCall();
std::wstring SpeechEndCall();
// A result: the text quoted for a script, and whether it is final. A final result also ends
// the recognition.
std::wstring SpeechResultCall(const std::wstring& text, bool final);
// An error with its code, followed by the end of the recognition.
std::wstring SpeechErrorCall(const wchar_t* code);
