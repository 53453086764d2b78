// The messages pages post to the browser: one JSON object each, read as a whole so that a member
// named inside another member's text is never mistaken for a member.
#pragma once

#include <optional>
#include <string>

// Longer message texts are not read at all: nothing a page sends grows without bound. Room for
// a spoken text of MaxSpokenTextLength characters written entirely as escapes.
inline constexpr size_t MaxWebMessageLength = 256 * 1024;
// Longest text a page may ask the browser to speak.
inline constexpr size_t MaxSpokenTextLength = 32767;

// The members of every known message type with their defaults; each type reads only its own.
struct WebMessage {
    std::wstring type;
    // "qb-shortcut-menu": the tile's position; none when the member is missing or empty.
    std::optional<int> index;
    // "qb-speak": the utterance; "lang" also for "qb-start-speech".
    int id = 0;
    double pitch = 1.0;
    double rate = 1.0;
    std::wstring lang;
    std::wstring text;
};

// The message of a JSON text as the engine delivers it; none for a text that is not an object,
// has no "type", or is longer than MaxWebMessageLength. Members are read from the top-level
// object only: a text member is its text; a number, true or false its JSON form; anything else
// (null, an object, an array) counts as empty. Integers are read like _wtoi (leading digits,
// 0 when there are none, clamped to int), numbers like wcstod; an empty "pitch" or "rate", or
// one that is not finite, is 1.
std::optional<WebMessage> ReadWebMessage(const std::wstring& json);
