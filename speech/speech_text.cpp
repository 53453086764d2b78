/*
 * Turns page values into what the speech services take, and recognition outcomes into script for
 * the page. The functions keep no state, so either thread may call them. Each page call tests for
 * its callback first, so a page without it is left alone.
 */
#include "speech/speech_text.h"

#include <cmath>
#include <cwchar>

#include "store/address.h"
#include "store/markup_text.h"

namespace {

struct PrimaryLanguage {
    const wchar_t* code;
    std::uint16_t id;
};

constexpr PrimaryLanguage kPrimaryLanguages[] = {
    {L"bn", 0x45}, {L"en", 0x09}, {L"hi", 0x39}, {L"ur", 0x20}, {L"ar", 0x01}, {L"es", 0x0A},
    {L"fr", 0x0C}, {L"de", 0x07}, {L"ja", 0x11}, {L"zh", 0x04}, {L"pt", 0x16}, {L"ru", 0x19},
    {L"tr", 0x1F}, {L"ko", 0x12}, {L"it", 0x10}, {L"nl", 0x13}, {L"pl", 0x15}, {L"vi", 0x2A},
    {L"th", 0x1E}, {L"id", 0x21}, {L"ms", 0x3E}, {L"pa", 0x46}, {L"ta", 0x49}, {L"te", 0x4A},
    {L"mr", 0x4E}, {L"gu", 0x47},
};
// Sits above the ten bits of the primary language, so OR joins the two: 0x0C for "fr" gives 0x40C.
constexpr std::uint16_t kDefaultSublanguage = 0x400;
constexpr std::uint16_t kEnglish = 0x09;

// JavaScript single-quoted string contents.
std::wstring QuoteForScript(const std::wstring& text) {
    std::wstring quoted = L"'";
    // Each character is looked at once, so an added backslash is not escaped again. A carriage
    // return is dropped, which leaves one \n for a Windows line break.
    for (wchar_t c : text) {
        switch (c) {
        case L'\\':
            quoted += L"\\\\";
            break;
        case L'\'':
            quoted += L"\\'";
            break;
        case L'\n':
            quoted += L"\\n";
            break;
        case L'\r':
            break;
        default:
            quoted += c;
        }
    }
    return quoted + L"'";
}

} // namespace

std::uint16_t LangIdFromTag(const std::wstring& tag) {
    // Without a hyphen find gives npos and the whole tag is compared, so "hi_IN" matches nothing
    // and falls back to English.
    const std::wstring primary = ToLower(tag.substr(0, tag.find(L'-')));
    for (const auto& language : kPrimaryLanguages) {
        if (primary == language.code)
            return language.id | kDefaultSublanguage;
    }
    return kEnglish | kDefaultSublanguage;
}

std::wstring LanguageAttribute(const std::wstring& tag) {
    wchar_t text[32];
    std::swprintf(text, 32, L"Language=%x", static_cast<unsigned>(LangIdFromTag(tag)));
    return text;
}

int SpeechLevel(double value) {
    if (std::isnan(value))
        return 0;
    // 1.25 gives 2.5 and so level 2, 0.75 gives -2.5 and so -2; 5 gives 40 and is held at 10.
    const double level = (value - 1.0) * 10.0;
    if (level >= 10.0)
        return 10;
    if (level <= -10.0)
        return -10;
    return static_cast<int>(level);
}

std::wstring EscapeSpeechText(const std::wstring& text) {
    // Apostrophes stay as they are: the speech markup quotes no attribute with them.
    return EscapeMarkup(text, false);
}

std::wstring SpeechMarkup(const std::wstring& text, double rate, double pitch) {
    return L"<rate absspeed=\"" + std::to_wstring(SpeechLevel(rate)) + L"\"><pitch absmiddle=\"" +
           std::to_wstring(SpeechLevel(pitch)) + L"\">" + EscapeSpeechText(text) +
           L"</pitch></rate>";
}

std::wstring SpeechStartCall() {
    return L"if(window.__qbSpeechStart)__qbSpeechStart();";
}

std::wstring SpeechEndCall() {
    return L"if(window.__qbSpeechEnd)__qbSpeechEnd();";
}

std::wstring SpeechResultCall(const std::wstring& text, bool final) {
    std::wstring call = L"if(window.__qbSpeechResult)__qbSpeechResult(" + QuoteForScript(text) +
                        L"," + (final ? L"true" : L"false") + L");";
    // Result and end travel in one script, so the page gets them in this order with nothing
    // between.
    return final ? call + SpeechEndCall() : call;
}

std::wstring SpeechErrorCall(const wchar_t* code) {
    // The code goes between the quotes as it is, so it must contain no quote or backslash.
    return std::wstring(L"if(window.__qbSpeechError)__qbSpeechError('") + code + L"');" +
           SpeechEndCall();
}
