#include <gtest/gtest.h>
#include <windows.h>

// The toolchain and Wine run our code: a wide string survives a round trip through Win32.
TEST(Toolchain, WideStringsRoundTripThroughWin32) {
    wchar_t buffer[16] = {};
    ASSERT_NE(0, lstrcpynW(buffer, L"Quellis \u00e4", 16) ? 1 : 0);
    EXPECT_STREQ(L"Quellis \u00e4", buffer);
}
