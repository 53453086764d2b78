#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "content/page_scripts.h"

TEST(PageScripts, FingerprintScriptTakesTheSeedAsASignedDecimal) {
    for (std::int32_t seed : {0, 1234567, -42, INT_MIN, INT_MAX}) {
        const std::wstring script = FingerprintScript(seed);
        const std::wstring assignment = L"var SEED=" + std::to_wstring(seed) + L";";
        ASSERT_NE(script.find(assignment), std::wstring::npos) << seed;
        EXPECT_EQ(script.find(L"var SEED="), script.rfind(L"var SEED="));
    }
    // Meta's services, in the filter's order, are left alone.
    EXPECT_NE(FingerprintScript(1).find(L"var __qbMeta = ['fb.watch', 'meta.com', 'facebook.com', "
                                        L"'instagram.com', 'whatsapp.com', 'fbcdn.net', "
                                        L"'facebook.net'];"),
              std::wstring::npos);
}
