// Content protection against the fake engine: the dark style's registration as the theme
// changes, pop-ups handed to new tabs, permissions, certificate errors and blocked requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/content_protection.h"
#include "content/dark_mode.h"
#include "content/page_scripts.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "fakes/fake_event_args.h"
#include "store/address.h"
#include "store/settings.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

using fake::ComPtr;

// Calls the content handlers and the theme code directly and checks what they leave in the fake
// web views, the event arguments and TabList. A test opens a tab, hands a fake argument object to
// a handler such as OnNewWindowRequested, and reads the answer back from that object. Where timing
// matters, the engine's reply is held until the test gives it with CompleteController or
// CompleteScriptAdd, so the state between request and reply can be checked as well. Settings,
// TabList and the two environments are shared globals, so each case sets the values it depends on.
class ContentPolicies : public BrowserTest {
protected:
    void SetUp() override {
        // The base fixture comes first, and protection is installed before a test opens its first
        // tab.
        BrowserTest::SetUp();
        InstallContentProtection();
    }

    // Counts the dark styles added to the view. A removed one stays in documentScripts and is
    // listed in removedScripts, so the number still in force is the difference of the two.
    static size_t DarkScripts(fake::WebView* view) {
        size_t count = 0;
        for (const auto& script : view->documentScripts)
            count += script == DarkModeScript() ? 1 : 0;
        return count;
    }
    // Changing the setting alone does not touch tabs that are already open; the second call
    // carries it to them.
    static void SetThemeAndApply(unsigned char theme) {
        Settings.theme = theme;
        ApplyDarkModeToAllTabs();
    }
};

TEST_F(ContentPolicies, DarkThemeRegistersOneStyleAndLightRemovesIt) {
    // Set before the tabs open, so the first registration comes from opening a tab and not from
    // ApplyDarkModeToAllTabs.
    Settings.theme = 1;
    auto web = OpenTab(L"https://a.test/");
    auto home = OpenTab(HomeUrl);
    auto* view = ViewOf(web);
    EXPECT_EQ(view->profile->scheme, COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK);
    EXPECT_EQ(DarkScripts(view), 1u);
    EXPECT_FALSE(web->darkScriptId.empty());

    // Switching to dark again adds nothing; light removes the registration; pages that are not
    // the home page reload so the style goes.
    SetThemeAndApply(1);
    EXPECT_EQ(DarkScripts(view), 1u);
    // Copied now, because switching to light clears the tab's id and the removal is checked
    // against it.
    const std::wstring id = web->darkScriptId;
    SetThemeAndApply(0);
    EXPECT_EQ(view->profile->scheme, COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
    EXPECT_EQ(view->removedScripts, std::vector<std::wstring>{id});
    EXPECT_TRUE(web->darkScriptId.empty());
    // Two themes were applied since the tab opened, and the page was reloaded twice. The home tab
    // went through the same two without a reload.
    EXPECT_EQ(view->reloads, 2);
    EXPECT_EQ(ViewOf(home)->reloads, 0);
}

TEST_F(ContentPolicies, ThemeSwitchedBeforeTheEngineReportsTheStyleLeavesTheRightRegistration) {
    // Each sequence of themes runs before the engine reports the first registration's id.
    struct Case {
        std::vector<unsigned char> themes;
        // How many times the engine is asked to add the style. {1, 0, 1} expects 1: the second
        // dark finds the first request still unanswered and must rely on it instead of adding
        // another.
        size_t added;
        bool registered; // a dark style is registered at the end
    } cases[] = {
        {{1, 0}, 1, false},
        {{1, 0, 1}, 1, true},
        {{1, 0, 1, 0}, 1, false},
        {{1, 1}, 1, true},
    };
    for (const auto& k : cases) {
        // Opening under the light theme leaves the tab without a registration, so the first add
        // happens only after the ids are held back.
        Settings.theme = 0;
        auto tab = OpenTab(L"https://a.test/");
        auto* view = ViewOf(tab);
        view->holdScriptIds = true;
        for (unsigned char theme : k.themes)
            SetThemeAndApply(theme);
        ASSERT_EQ(view->heldScriptIds.size(), k.added);
        // The replies arrive when the last theme is already set, so the completion has to decide
        // whether the style is still wanted. For {1, 0} it is not, and the id must be removed as
        // soon as it is known.
        for (size_t i = 0; i < view->heldScriptIds.size(); ++i)
            view->CompleteScriptAdd(i);
        // For {1, 0} one style was added and one removed, which leaves 0; for {1, 0, 1} nothing
        // was removed, which leaves 1.
        const size_t live = DarkScripts(view) - view->removedScripts.size();
        EXPECT_EQ(live, k.registered ? 1u : 0u);
        EXPECT_EQ(tab->darkScriptId.empty(), !k.registered);
        // Once the reply is in, the flag must be down in each case, also where the style was taken
        // out again. Left up, it would say that an add is still under way.
        EXPECT_FALSE(tab->darkScriptAdding);
    }
}

TEST_F(ContentPolicies, PopUpOpensInANewActiveTabOfTheSameKindShowingThePopUp) {
    for (bool incognito : {false, true}) {
        auto opener = OpenTab(L"https://a.test/", incognito);
        // Each kind of tab gets its view from its own environment, so the pop-up's controller
        // request has to be looked up in the one that matches the opener.
        auto* environment = static_cast<fake::Environment*>(
            (incognito ? IncognitoEnvironment : NormalEnvironment).Get());
        ComPtr<fake::NewWindowArgs> request;
        request.Attach(new fake::NewWindowArgs());
        OnNewWindowRequested(opener, ViewOf(opener), request.Get());

        EXPECT_TRUE(request->handled);
        auto popup = GetActiveTab();
        ASSERT_NE(popup, opener);
        EXPECT_EQ(popup->incognito, incognito);
        // The opener waits until the new tab's view exists.
        EXPECT_EQ(request->deferral->completions, 0);
        EXPECT_FALSE(request->newWindow);

        // The newest request is the pop-up's, because the opener's was made before it. Completing
        // it creates the view the opener is waiting for.
        auto controller = environment->CompleteController(environment->pending.size() - 1);
        // The engine must get the very view that the new tab shows, and only then may the deferral
        // complete. It completes once, and the tab drops its hold on the request.
        EXPECT_EQ(request->newWindow.Get(), popup->webview.Get());
        EXPECT_EQ(request->deferral->completions, 1);
        EXPECT_FALSE(popup->pendingNewWindow);
        // The pop-up's page stays: the home page is not loaded over it afterwards.
        EXPECT_FALSE(popup->isHome);
        // One loaded string is tolerated; a second one fails the check.
        EXPECT_LE(controller->view->loadedStrings.size(), 1u);
    }
}

TEST_F(ContentPolicies, ALinkOpenedInATabOfItsOwnOpensBehindTheCurrentTabOfTheSameKind) {
    for (bool incognito : {false, true}) {
        auto opener = OpenTab(L"https://a.test/", incognito);
        auto* environment = static_cast<fake::Environment*>(
            (incognito ? IncognitoEnvironment : NormalEnvironment).Get());
        ComPtr<fake::NewWindowArgs> request;
        request.Attach(new fake::NewWindowArgs());
        // The only difference from a pop-up request: the same handler must now leave the current
        // tab in front.
        request->background = true;
        const size_t before = TabList.size();
        OnNewWindowRequested(opener, ViewOf(opener), request.Get());

        EXPECT_TRUE(request->handled);
        ASSERT_EQ(TabList.size(), before + 1);
        EXPECT_EQ(GetActiveTab(), opener);
        // The opener was just added at the end of the list, so a tab placed right after it is the
        // last one.
        auto link = TabList.back();
        EXPECT_EQ(link->incognito, incognito);
        auto controller = environment->CompleteController(environment->pending.size() - 1);
        EXPECT_EQ(request->newWindow.Get(), link->webview.Get());
        EXPECT_EQ(request->deferral->completions, 1);
        EXPECT_FALSE(link->isHome);
        EXPECT_LE(controller->view->loadedStrings.size(), 1u);
        // Checked a second time because the arrival of the view is another moment at which the new
        // tab could come to the front. The visibility of both controllers has to agree with it.
        EXPECT_EQ(GetActiveTab(), opener);
        EXPECT_FALSE(ControllerOf(link)->visible);
        EXPECT_TRUE(ControllerOf(opener)->visible);
    }
}

TEST_F(ContentPolicies, TabsOpenedFromAPageGoAfterItAndTheTabsAlreadyOpenedFromIt) {
    auto a = OpenTab(L"https://a.test/");
    auto b = OpenTab(L"https://b.test/");
    // Opening b made it the active tab; the links below are to open while a is in front.
    SwitchToTab(0);
    std::vector<std::shared_ptr<Tab>> opened;
    auto open = [&](const std::shared_ptr<Tab>& opener, bool background) {
        ComPtr<fake::NewWindowArgs> request;
        request.Attach(new fake::NewWindowArgs());
        request->background = background;
        // A copy of the list, compared with the list afterwards to find the new tab. Its position
        // cannot be used for that, since the position is what is being tested. If no tab was
        // added, the result is null and the list comparison fails.
        const auto before = TabList;
        OnNewWindowRequested(opener, ViewOf(opener), request.Get());
        for (const auto& tab : TabList) {
            if (std::find(before.begin(), before.end(), tab) == before.end())
                return tab;
        }
        return std::shared_ptr<Tab>();
    };
    using List = std::vector<std::shared_ptr<Tab>>;

    auto link1 = open(a, true); // behind a, before b
    EXPECT_EQ(TabList, (List{a, link1, b}));
    auto link2 = open(a, true); // after the first link from a, not right after a
    EXPECT_EQ(TabList, (List{a, link1, link2, b}));
    EXPECT_EQ(GetActiveTab(), a);

    // A link from the first link's page counts as opened from a too.
    auto nested = open(link1, true);
    // The nested tab goes right after its own opener, link1, and so ahead of link2.
    EXPECT_EQ(TabList, (List{a, link1, nested, link2, b}));
    auto link3 = open(a, true);
    // From a, the place is after the whole group: link1, nested and link2 are passed, so link3
    // lands at index 4, before b.
    EXPECT_EQ(TabList, (List{a, link1, nested, link2, link3, b}));

    // From a tab left of the active one: the active tab stays active as it moves along.
    SwitchToTab(5);
    // b is active at index 5. The new tab takes index 5 and pushes b to 6, so the active index has
    // to move with it or the new tab would become active.
    auto fromA = open(a, true);
    EXPECT_EQ(TabList, (List{a, link1, nested, link2, link3, fromA, b}));
    EXPECT_EQ(GetActiveTab(), b);

    // A pop-up opens active, after its opener too; a tab the user opens goes to the end.
    auto popup = open(link2, false);
    // The place is counted from link2, not from a: the pop-up takes index 4, ahead of link3 and
    // fromA.
    EXPECT_EQ(TabList, (List{a, link1, nested, link2, popup, link3, fromA, b}));
    EXPECT_EQ(GetActiveTab(), popup);
    auto typed = OpenTab(L"https://c.test/");
    EXPECT_EQ(TabList.back(), typed);

    // With its opener closed, a tab's later links still go after it.
    CloseTab(0);
    // With a gone, link1 is at index 0 and nested at 1, so link1's next tab belongs at 2. The link
    // between link1 and nested must survive the loss of their common opener.
    auto orphan = open(link1, true);
    EXPECT_EQ(TabList[2], orphan);
    EXPECT_EQ(TabList[1], nested);
}

TEST_F(ContentPolicies, ClosingAPopUpTabBeforeItsViewExistsLetsTheOpenerGoOn) {
    auto opener = OpenTab(L"https://a.test/");
    ComPtr<fake::NewWindowArgs> request;
    request.Attach(new fake::NewWindowArgs());
    OnNewWindowRequested(opener, ViewOf(opener), request.Get());
    ASSERT_EQ(TabList.size(), 2u);
    // Index 1 is the pop-up's tab, whose controller has not been completed yet. The deferral must
    // still complete, without a window, or the opener would wait for good.
    CloseTab(1);
    EXPECT_EQ(request->deferral->completions, 1);
    EXPECT_FALSE(request->newWindow);

    // A pop-up tab whose view cannot be created lets its opener go on too.
    request.Attach(new fake::NewWindowArgs());
    OnNewWindowRequested(opener, ViewOf(opener), request.Get());
    // The last entry is the second pop-up's request, and it is answered with a failure instead of
    // a controller.
    normal_->CompleteController(normal_->pending.size() - 1, E_FAIL);
    EXPECT_EQ(request->deferral->completions, 1);
}

TEST_F(ContentPolicies, OnlyTheMicrophoneIsLeftToTheEnginesPrompt) {
    auto tab = OpenTab(L"https://a.test/");
    const std::pair<COREWEBVIEW2_PERMISSION_KIND, COREWEBVIEW2_PERMISSION_STATE> cases[] = {
        {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, COREWEBVIEW2_PERMISSION_STATE_DEFAULT},
        {COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, COREWEBVIEW2_PERMISSION_STATE_DENY},
        {static_cast<COREWEBVIEW2_PERMISSION_KIND>(99), COREWEBVIEW2_PERMISSION_STATE_DENY},
    };
    // The kind 99 is no named value of the enumeration; it checks that a kind the handler does not
    // know is denied and not let through.
    for (const auto& [kind, state] : cases) {
        ComPtr<fake::PermissionArgs> args;
        args.Attach(new fake::PermissionArgs(kind));
        OnPermissionRequested(tab, ViewOf(tab), args.Get());
        // Separates an answer of DEFAULT from no answer at all. For the microphone the handler
        // must set DEFAULT itself; the state alone could not show that.
        EXPECT_TRUE(args->stateSet) << kind;
        EXPECT_EQ(args->state, state) << kind;
    }
    // A kind that cannot be read is left to the engine.
    ComPtr<fake::PermissionArgs> unreadable;
    // The false makes reading the kind fail. The camera would be denied if it could be read, so an
    // answer here would show that the failure was ignored.
    unreadable.Attach(new fake::PermissionArgs(COREWEBVIEW2_PERMISSION_KIND_CAMERA, false));
    OnPermissionRequested(tab, ViewOf(tab), unreadable.Get());
    EXPECT_FALSE(unreadable->stateSet);

    ComPtr<fake::CertificateErrorArgs> certificate;
    certificate.Attach(new fake::CertificateErrorArgs());
    OnServerCertificateError(tab, ViewOf(tab), certificate.Get());
    // DEFAULT keeps the engine's own handling of the bad certificate; the handler must not allow
    // the page by itself.
    EXPECT_EQ(certificate->action, COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT);
}

TEST_F(ContentPolicies, BlockedRequestsGetAnEmptyOkFromTheTabsOwnEnvironment) {
    struct Case {
        bool incognito, adblock;
        const wchar_t* uri;
        bool answered;
    } cases[] = {
        {false, true, L"https://ads.doubleclick.net/ad.js", true},
        {true, true, L"https://ads.doubleclick.net/ad.js", true},
        {false, true, L"https://a.test/app.js", false},
        {false, false, L"https://ads.doubleclick.net/ad.js", false},
    };
    for (const auto& k : cases) {
        Settings.adblock = k.adblock;
        auto tab = OpenTab(L"https://a.test/", k.incognito);
        auto* environment = static_cast<fake::Environment*>(
            (k.incognito ? IncognitoEnvironment : NormalEnvironment).Get());
        // The environment of the other kind may not exist yet, hence the null checks here and
        // below. Its response count must not change, which shows that the answer was made by the
        // tab's own environment.
        auto* other = static_cast<fake::Environment*>(
            (k.incognito ? NormalEnvironment : IncognitoEnvironment).Get());
        const size_t otherBefore = other ? other->responses.size() : 0;
        ComPtr<fake::WebResourceRequestedArgs> args;
        args.Attach(new fake::WebResourceRequestedArgs(k.uri));
        OnWebResourceRequested(tab, ViewOf(tab), args.Get());
        // Stops the test on a mismatch, since the checks below read the response. A request
        // without a response goes on to the network as usual.
        ASSERT_EQ(args->response != nullptr, k.answered) << k.uri;
        if (other) {
            EXPECT_EQ(other->responses.size(), otherBefore);
        }
        if (!k.answered)
            continue;
        // The newest response of the environment must be the same object that was put into the
        // arguments.
        const auto& response = environment->responses.back();
        EXPECT_EQ(args->response.Get(), response.Get());
        EXPECT_EQ(response->statusCode, 200);
        EXPECT_EQ(response->reasonPhrase, L"OK");
        EXPECT_EQ(response->headers, L"Content-Type: text/plain");
        EXPECT_FALSE(response->hasContent);
    }
}

TEST_F(ContentPolicies, TheFilterDecidesByThePageTheTabShows) {
    Settings.adblock = true;
    struct Case {
        const wchar_t* page;
        const wchar_t* uri;
        bool answered;
    } cases[] = {
        // The page's own document, even on a listed host, is never answered by the filter.
        {L"https://ads.doubleclick.net/landing", L"https://ads.doubleclick.net/landing", false},
        {L"https://a.test/", L"https://ads.doubleclick.net/landing", true},
        // Meta's own pages reach Meta's listed services; other pages do not.
        {L"https://www.facebook.com/", L"https://connect.facebook.net/sdk.js", false},
        {L"https://a.test/", L"https://connect.facebook.net/sdk.js", true},
    };
    for (const auto& k : cases) {
        auto tab = OpenTab(L"https://a.test/");
        // The tab was opened with another address, and only the view's source is changed. The
        // Facebook case therefore passes only if the filter looks at the page shown at the time of
        // the request.
        ViewOf(tab)->source = k.page;
        ComPtr<fake::WebResourceRequestedArgs> args;
        args.Attach(new fake::WebResourceRequestedArgs(k.uri));
        OnWebResourceRequested(tab, ViewOf(tab), args.Get());
        EXPECT_EQ(args->response != nullptr, k.answered) << k.page << L" asks " << k.uri;
    }
}

} // namespace
} // namespace core_test
