// One browser per profile: the claim's name, the address a start was given, the checks on what a
// later start hands over, and what the running browser does with it.
#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "shell/shell.h"
#include "store/address.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

TEST(ProfileClaim, OneNamePerUserAndFolder) {
    const std::wstring sid = L"S-1-5-21-1-2-3-1000";
    const std::wstring name =
        ProfileClaimName(L"C:\\Users\\Ann\\AppData\\Local\\QuellisBrowser", sid);
    EXPECT_TRUE(name.starts_with(L"Local\\QuellisBrowser." + sid + L"."));
    // The same folder however it is spelled.
    EXPECT_EQ(ProfileClaimName(L"c:\\users\\ann\\appdata\\local\\quellisbrowser\\", sid), name);
    EXPECT_EQ(ProfileClaimName(L"C:/Users/Ann/AppData/Local/QuellisBrowser", sid), name);
    // Another folder, another user.
    EXPECT_NE(ProfileClaimName(L"D:\\Profiles\\QuellisBrowser", sid), name);
    EXPECT_NE(
        ProfileClaimName(L"C:\\Users\\Ann\\AppData\\Local\\QuellisBrowser", L"S-1-5-21-1-2-3-1001"),
        name);
    // A name the system takes: no backslash after the name space, within the length limit.
    EXPECT_EQ(name.find(L'\\', 6), std::wstring::npos);
    EXPECT_LT(name.size(), static_cast<size_t>(MAX_PATH));
}

TEST(ProfileClaim, TheAddressOfACommandLine) {
    const struct {
        const wchar_t* commandLine;
        const wchar_t* address;
    } cases[] = {
        {L"QuellisBrowser.exe", L""},
        {L"\"C:\\Program Files\\Quellis\\QuellisBrowser.exe\"", L""},
        {L"QuellisBrowser.exe example.org", L"example.org"},
        {L"\"C:\\Q B\\QuellisBrowser.exe\" \"https://a.test/x y\"", L"https://a.test/x y"},
        {L"QuellisBrowser.exe \"  spaced.test  \" ignored.test", L"spaced.test"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartAddress(c.commandLine), c.address) << c.commandLine;
    EXPECT_EQ(StartAddress(nullptr), L"");
}

COPYDATASTRUCT Request(const std::wstring& text, ULONG_PTR kind = kOpenTabRequest) {
    COPYDATASTRUCT data{};
    data.dwData = kind;
    data.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    data.lpData = text.empty() ? nullptr : const_cast<wchar_t*>(text.data());
    return data;
}

TEST(ProfileClaim, OnlyWellFormedRequestsCarryAnAddress) {
    const std::wstring address = L"  example.org ";
    auto good = Request(address);
    EXPECT_EQ(HandedAddress(&good), std::optional<std::wstring>(L"example.org"));
    auto empty = Request(L"");
    EXPECT_EQ(HandedAddress(&empty), std::optional<std::wstring>(L""));

    std::vector<COPYDATASTRUCT> bad;
    bad.push_back(Request(address, kOpenTabRequest + 1)); // another kind of message
    auto odd = Request(address);
    odd.cbData -= 1; // half a character
    bad.push_back(odd);
    auto missing = Request(address);
    missing.lpData = nullptr; // a size without data
    bad.push_back(missing);
    const std::wstring tooLong(kMaxHandedAddress + 1, L'a');
    bad.push_back(Request(tooLong));
    const std::wstring withNul(L"a.test\0evil.test", 16);
    bad.push_back(Request(withNul));
    bad.push_back(Request(L"a.test\r\nb.test"));
    for (const auto& request : bad)
        EXPECT_FALSE(HandedAddress(&request).has_value()) << request.cbData;
    EXPECT_FALSE(HandedAddress(nullptr).has_value());
    // The longest address is still taken.
    const std::wstring longest(kMaxHandedAddress, L'a');
    auto atLimit = Request(longest);
    EXPECT_TRUE(HandedAddress(&atLimit));
}

class SecondStart : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Only a shown window takes requests.
        ShowWindow(Main.window, SW_SHOWNOACTIVATE);
    }
    void TearDown() override {
        ShowWindow(Main.window, SW_HIDE);
        BrowserTest::TearDown();
    }
    LRESULT Send(const std::wstring& text) {
        auto request = Request(text);
        const LRESULT taken =
            SendMessageW(Main.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request));
        OpenPostedTabs();
        return taken;
    }
    // The tab of a request opens from a message the window posts itself.
    static void OpenPostedTabs() {
        MSG message;
        while (PeekMessageW(&message, Main.window, WM_QB_OPEN_HANDED_TAB, WM_QB_OPEN_HANDED_TAB,
                            PM_REMOVE))
            DispatchMessageW(&message);
    }
};

TEST_F(SecondStart, TheAddressOpensInANewActiveTabAsTyped) {
    auto first = OpenTab(L"https://first.test/");
    // The later start is answered before the tab is made.
    const std::wstring address = L"example.org";
    auto request = Request(address);
    EXPECT_EQ(SendMessageW(Main.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&request)), TRUE);
    EXPECT_EQ(TabList.size(), 1u);
    OpenPostedTabs();
    ASSERT_EQ(TabList.size(), 2u);
    EXPECT_EQ(ActiveIndex, 1);
    normal_->CompleteController(normal_->pending.size() - 1);
    ASSERT_TRUE(ViewOf(TabList[1]));
    EXPECT_EQ(ViewOf(TabList[1])->navigations, std::vector<std::wstring>{L"https://example.org"});
    EXPECT_TRUE(ViewOf(first)->executed.empty());
}

TEST_F(SecondStart, NoAddressOpensTheUsualNewTab) {
    EXPECT_EQ(Send(L""), TRUE);
    ASSERT_EQ(TabList.size(), 1u);
    normal_->CompleteController(0);
    EXPECT_TRUE(TabList[0]->isHome);
    EXPECT_FALSE(ViewOf(TabList[0])->loadedStrings.empty());
}

TEST_F(SecondStart, ScriptAddressesNeverRunInThePage) {
    auto first = OpenTab(L"https://first.test/");
    EXPECT_EQ(Send(L"javascript:document.title='owned'"), TRUE);
    EXPECT_TRUE(ViewOf(first)->executed.empty());
    ASSERT_EQ(TabList.size(), 2u);
    normal_->CompleteController(normal_->pending.size() - 1);
    ASSERT_TRUE(ViewOf(TabList[1]));
    ASSERT_EQ(ViewOf(TabList[1])->navigations.size(), 1u);
    EXPECT_TRUE(IsHttpUrl(ViewOf(TabList[1])->navigations[0]));
}

TEST_F(SecondStart, MalformedRequestsAndAClosingWindowTakeNothing) {
    auto bad = Request(L"a.test\nb.test");
    EXPECT_EQ(SendMessageW(Main.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&bad)), FALSE);
    EXPECT_TRUE(TabList.empty());
    ShowWindow(Main.window, SW_HIDE);
    EXPECT_EQ(Send(L"example.org"), FALSE);
    EXPECT_TRUE(TabList.empty());
}

// A start at the same moment as the first can hand its address over before the first load has
// loaded the engine library: the address waits, and the first load opens it.
TEST_F(SecondStart, ARequestBeforeTheEngineLibraryWaitsForTheFirstLoad) {
    const auto factory = EnvironmentFactory;
    EnvironmentFactory = nullptr;
    EXPECT_EQ(Send(L"example.org"), TRUE);
    EXPECT_TRUE(TabList.empty());
    EnvironmentFactory = factory;
    OpenHandedTabs();
    ASSERT_EQ(TabList.size(), 1u);
    normal_->CompleteController(normal_->pending.size() - 1);
    ASSERT_TRUE(ViewOf(TabList[0]));
    EXPECT_EQ(ViewOf(TabList[0])->navigations, std::vector<std::wstring>{L"https://example.org"});
}

TEST_F(SecondStart, ARequestBeforeTheEngineIsUpWaitsForIt) {
    NormalEnvironment.Reset();
    EXPECT_EQ(Send(L"example.org"), TRUE);
    // The tab opens once the engine is there.
    ASSERT_EQ(fake::PendingEnvironments.size(), 1u);
    EXPECT_TRUE(TabList.empty());
    auto environment = fake::CompleteEnvironment(0);
    ASSERT_TRUE(environment);
    EXPECT_EQ(TabList.size(), 1u);
    EXPECT_EQ(environment->pending.size(), 1u);
}

} // namespace
} // namespace core_test
