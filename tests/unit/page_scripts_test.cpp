/*
 * Checks the text that FingerprintScript builds around a seed: the number appears as plain signed
 * decimal, is assigned in one place, and the script also carries the list of Meta domains.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "content/page_scripts.h"

TEST(PageScripts, FingerprintScriptTakesTheSeedAsASignedDecimal) {
    const struct {
        std::int32_t seed;
        const wchar_t* assignment;
    } cases[] = {
        {0, L"var SEED=0;"},
        {1234567, L"var SEED=1234567;"},
        {-42, L"var SEED=-42;"},
        {INT_MIN, L"var SEED=-2147483648;"},
        {INT_MAX, L"var SEED=2147483647;"},
    };
    for (const auto& c : cases) {
        const std::wstring script = FingerprintScript(c.seed);
        // The expected text ends in a semicolon, so a longer number that merely starts with the
        // seed's digits does not match.
        ASSERT_NE(script.find(c.assignment), std::wstring::npos) << c.seed;
        // Equal first and last positions prove a single assignment.
        EXPECT_EQ(script.find(L"var SEED="), script.rfind(L"var SEED="));
    }
    // Meta's services, in the filter's order, are left alone.
    EXPECT_NE(FingerprintScript(1).find(L"var __qbMeta = ['fb.watch', 'meta.com', 'facebook.com', "
                                        L"'instagram.com', 'whatsapp.com', 'fbcdn.net', "
                                        L"'facebook.net'];"),
              std::wstring::npos);
}
