// The engine host: adapters, environments, tab creation and web view setup, late completions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "core_fixture.h"
#include "engine/engine_host.h"
#include "engine/ev_handler.h"
#include "store/address.h"
#include "store/records.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

namespace core_test {
namespace {

using fake::ComPtr;

// A handler made with new starts with one reference, held here as a raw pointer. Each successful
// QueryInterface adds one, giving three, so the releases below must return 2, 1 and 0. The last
// one frees the handler, and nothing may touch it afterwards.
TEST(EvHandlerAdapter, AnswersItsOwnInterfaceAndIUnknownOnly) {
    auto* handler = new ICoreWebView2NavigationStartingEventHandlerImpl(
        [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) { return S_OK; });
    // A non-null filler, so the checks below see what QueryInterface stored and not a starting
    // value.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(IID_ICoreWebView2NavigationStartingEventHandler, &out), S_OK);
    EXPECT_EQ(out, static_cast<ICoreWebView2NavigationStartingEventHandler*>(handler));
    EXPECT_EQ(handler->QueryInterface(IID_IUnknown, &out), S_OK);
    for (const IID& other : {IID_ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2}) {
        // Refilled on every turn: COM requires a refused QueryInterface to null the out pointer,
        // and a null left by the previous turn would hide one that does not.
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(handler->QueryInterface(other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    // Two references were added by the successful queries.
    EXPECT_EQ(handler->Release(), 2u);
    EXPECT_EQ(handler->Release(), 1u);
    EXPECT_EQ(handler->Release(), 0u);
}

// The weak pointer watches the captured value without owning it. Once the local shared pointer is
// reset, the copy inside the lambda is the sole owner, so the value expires exactly when the
// handler destroys its lambda.
TEST(EvHandlerAdapter, ForwardsArgumentsAndFreesItsCapturesOnLastRelease) {
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto* handler = new ICoreWebView2ExecuteScriptCompletedHandlerImpl(
        [captured](HRESULT hr, LPCWSTR json) -> HRESULT {
            *captured = std::wstring(json) == L"2" ? 1 : -1;
            return hr == S_OK ? S_OK : E_FAIL;
        });
    captured.reset();
    // Both arguments are proved by one call: the value becomes 1 only if the text L"2" arrived,
    // and S_OK comes back only if the result code did.
    EXPECT_EQ(handler->Invoke(S_OK, L"2"), S_OK);
    EXPECT_EQ(*watch.lock(), 1);
    // The count goes from 1 to 2 and back to 1, so the captures must survive this pair. The next
    // release reaches 0 and frees them.
    handler->AddRef();
    handler->Release();
    EXPECT_FALSE(watch.expired());
    handler->Release();
    EXPECT_TRUE(watch.expired());
}

class EngineHost : public BrowserTest {};

// A script address needs an active tab to run in. With no tab open the request is dropped without
// creating one; with a tab open the script runs there and the tab count stays at one.
TEST_F(EngineHost, JavaScriptUrlRunsInTheActiveTabAndCreatesNoTab) {
    CreateNewTab(L"javascript:alert(1)", true, false);
    EXPECT_TRUE(TabList.empty());
    EXPECT_TRUE(normal_->pending.empty());

    auto tab = OpenTab(L"https://a.test/");
    // Leading spaces and mixed case must not hide the scheme, and %27 has to reach the page
    // decoded as a quote.
    CreateNewTab(L"  JavaScript:document.title=%27hi%27", true, false);
    EXPECT_EQ(TabList.size(), 1u);
    ASSERT_EQ(ViewOf(tab)->executed.size(), 1u);
    // The script runs inside a function with a try/catch, so a thrown error comes back as text
    // starting with "Error: ". The line break after the script matters: without it, a script
    // ending in a // comment would swallow the closing brace and the catch.
    EXPECT_EQ(ViewOf(tab)->executed[0].script,
              L"(function(){try{\ndocument.title='hi'\n}catch(e){return 'Error: '+(e&&e.message?"
              L"e.message:e);}})()");
}

// The home page is given to the view as a string, not navigated to, so the two lists on the fake
// view tell the cases apart: home fills loadedStrings, a web address fills navigations.
TEST_F(EngineHost, FirstNavigationShowsHomeOrNavigates) {
    auto home = OpenTab(HomeUrl);
    EXPECT_TRUE(home->isHome);
    EXPECT_TRUE(ViewOf(home)->navigations.empty());
    EXPECT_FALSE(ViewOf(home)->loadedStrings.empty());
    // The tab keeps the home address as its own, although the view was given a string and no
    // address.
    EXPECT_EQ(home->url, HomeUrl);

    auto web = OpenTab(L"https://example.test/");
    EXPECT_FALSE(web->isHome);
    EXPECT_EQ(ViewOf(web)->navigations, std::vector<std::wstring>{L"https://example.test/"});
    EXPECT_TRUE(ViewOf(web)->loadedStrings.empty());
    // The new tab is the active one and only its view is visible.
    EXPECT_TRUE(ControllerOf(web)->visible);
    EXPECT_FALSE(ControllerOf(home)->visible);
    EXPECT_EQ(ControllerOf(web)->parent, Main.window);
}

// The whole call log is compared, so a setting that is missing, added or put in another order
// fails the test. The number after the equals sign is the value put: 1 for on, 0 for off.
TEST_F(EngineHost, WebViewSettingsAreSetInOrder) {
    auto tab = OpenTab(L"https://a.test/");
    const std::vector<std::wstring> expected = {L"IsScriptEnabled=1",
                                                L"AreDefaultScriptDialogsEnabled=1",
                                                L"IsWebMessageEnabled=1",
                                                L"IsStatusBarEnabled=0",
                                                L"AreDevToolsEnabled=0",
                                                L"IsZoomControlEnabled=1",
                                                L"UserAgent="};
    EXPECT_EQ(ViewOf(tab)->settings->calls, expected);
}

// The marker goes together with its semicolon, and the version token together with the space after
// it, so "10; wv) " becomes "10) " and "Version/4.0 Chrome" becomes "Chrome" with no double space
// left.
TEST(UserAgentRule, DropsTheViewMarkerAndTheVersionToken) {
    EXPECT_EQ(StripEngineUserAgent(L"Mozilla/5.0 (Linux; Android 10; wv) AppleWebKit/537.36 "
                                   L"Version/4.0 Chrome/120.0 Mobile Safari/537.36"),
              L"Mozilla/5.0 (Linux; Android 10) AppleWebKit/537.36 Chrome/120.0 Mobile "
              L"Safari/537.36");
    // A "Version/" token without a following space stays.
    EXPECT_EQ(StripEngineUserAgent(L"Agent Version/4.0"), L"Agent Version/4.0");
    EXPECT_EQ(StripEngineUserAgent(L"Plain Agent"), L"Plain Agent");
}

// Two agents are checked per round: the one put on the view, which the desktop setting may
// replace, and DefaultUserAgent, which holds the engine's own agent after stripping in both
// rounds.
TEST_F(EngineHost, UserAgentFollowsDesktopSetting) {
    // The fake view reports an engine agent only once the controller exists, so the first
    // view's agent is read from its settings object before any put.
    struct Case {
        bool desktop;
        std::wstring expected;
    } cases[] = {
        {false, L"Mozilla/5.0 (Linux; Android 10) Chrome/120.0 Safari/537.36"},
        {true, DesktopUserAgent},
    };
    for (const auto& k : cases) {
        // Emptied each round, or the second round would pass on the value the first one left
        // behind.
        DefaultUserAgent.clear();
        Settings.desktop = k.desktop;
        CreateNewTab(L"https://a.test/", true, false);
        auto tab = TabList.back();
        // Give the engine agent to the view before the completion reads it.
        ComPtr<fake::Controller> controller;
        // Attach takes over the reference the new object starts with; a plain assignment would add
        // another and leak the controller.
        controller.Attach(new fake::Controller(Main.window));
        controller->view->settings->userAgent =
            L"Mozilla/5.0 (Linux; Android 10; wv) Version/4.0 Chrome/120.0 Safari/537.36";
        // The completion is invoked by hand so that the view it receives already carries an engine
        // agent. The handler is copied out before pop_back destroys its entry.
        auto handler = normal_->pending.back().handler;
        normal_->pending.pop_back();
        handler->Invoke(S_OK, controller.Get());
        EXPECT_EQ(controller->view->settings->userAgent, k.expected);
        EXPECT_EQ(DefaultUserAgent, L"Mozilla/5.0 (Linux; Android 10) Chrome/120.0 Safari/537.36");
    }
}

// The hooks return short marker words, so the scripts added to a view read as an ordered list. The
// speech script does not depend on either setting. With both settings off the view gets only
// "speech", yet the "*" request filter is still there.
TEST_F(EngineHost, PageScriptsFollowSettingsAndTheFilterIsAlwaysRegistered) {
    EngineHooks.fingerprintScript = [] { return std::wstring(L"fingerprint"); };
    EngineHooks.speechPolyfill = [] { return std::wstring(L"speech"); };
    EngineHooks.sponsoredPostHider = [] { return std::wstring(L"hider"); };
    struct Case {
        bool fingerprint, adblock;
        std::vector<std::wstring> scripts;
    } cases[] = {
        {true, true, {L"fingerprint", L"speech", L"hider"}},
        {false, false, {L"speech"}},
        {false, true, {L"speech", L"hider"}},
    };
    for (const auto& k : cases) {
        Settings.fingerprint = k.fingerprint;
        Settings.adblock = k.adblock;
        auto tab = OpenTab(L"https://a.test/");
        EXPECT_EQ(ViewOf(tab)->documentScripts, k.scripts);
        EXPECT_EQ(ViewOf(tab)->filters, std::vector<std::wstring>{L"*"});
    }
}

// The nine base events must come first and in this order; the five newer ones follow when the view
// offers the interfaces they need. An older view gets exactly the nine, with no failure in
// between.
TEST_F(EngineHost, HandlersAreRegisteredInOrderAndNewerOnesOnlyWhenAvailable) {
    auto tab = OpenTab(L"https://a.test/");
    const std::vector<std::wstring> base = {
        L"WebResourceRequested", L"NavigationStarting", L"NavigationCompleted",
        L"SourceChanged",        L"HistoryChanged",     L"DocumentTitleChanged",
        L"WebMessageReceived",   L"NewWindowRequested", L"PermissionRequested"};
    auto all = base;
    all.push_back(L"DownloadStarting");
    all.push_back(L"ServerCertificateErrorDetected");
    all.push_back(L"ProcessFailed");
    all.push_back(L"ContextMenuRequested");
    all.push_back(L"FindResultChanged");
    EXPECT_EQ(ViewOf(tab)->registrations, all);

    CreateNewTab(L"https://b.test/", true, false);
    ComPtr<fake::Controller> older;
    older.Attach(new fake::Controller(Main.window));
    // Cleared before the handler runs, because the events are registered during that call.
    older->view->newerInterfaces = false;
    auto handler = normal_->pending.back().handler;
    handler->Invoke(S_OK, older.Get());
    EXPECT_EQ(older->view->registrations, base);
}

TEST_F(EngineHost, HooksSeeOnlyLiveTabs) {
    int calls = 0;
    EngineHooks.applyDarkMode = [&](const std::shared_ptr<Tab>&) { ++calls; };
    auto tab = OpenTab(L"https://a.test/");
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineHost, ClosingATabWhileItsControllerIsOnItsWay) {
    auto first = OpenTab(L"https://a.test/");
    CreateNewTab(L"https://b.test/", true, false);
    std::weak_ptr<Tab> pending = TabList.back();
    CloseTab(1);
    // The controller request is still pending at this point, so its completion handler can hold
    // the tab only weakly. A strong reference there would keep the closed tab alive.
    EXPECT_TRUE(pending.expired());
    ASSERT_EQ(TabList.size(), 1u);
    EXPECT_TRUE(ControllerOf(first)->visible);

    // The late controller is attached to nothing and closed, so its view cannot cover the
    // tab that is active now.
    auto late = normal_->CompleteController(normal_->pending.size() - 1);
    EXPECT_TRUE(late->closed);
    EXPECT_FALSE(late->visible);
    EXPECT_TRUE(late->view->navigations.empty());
    // No event was registered either, so the late view skips its whole setup and not just the
    // first navigation.
    EXPECT_EQ(late->view->HandlerCount(), 0u);
    EXPECT_EQ(TabList[0], first);
    EXPECT_TRUE(ControllerOf(first)->visible);
}

TEST_F(EngineHost, EventsOfAClosedTabChangeNothing) {
    auto closing = OpenTab(L"https://a.test/");
    auto other = OpenTab(L"https://b.test/");
    // An own reference keeps the fake view usable after CloseTab, so that events can still be
    // fired at it.
    ComPtr<fake::WebView> view = ViewOf(closing);
    // Keep the handlers as a slow engine would, past the close.
    ControllerOf(closing)->dropHandlersOnClose = false;
    ViewOf(closing)->FireNavigationStarting(L"https://a.test/");
    std::weak_ptr<Tab> watch = closing;
    CloseTab(0);
    EXPECT_FALSE(closing->alive);
    // Taken after the close, so it is the remaining tab's caption that the late events must leave
    // alone.
    const std::wstring caption = Caption();
    // Alive flag clear: nothing happens, even while something still holds the record.
    view->FireNavigationStarting(L"https://late.test/");
    view->FireDocumentTitleChanged(L"Late");
    view->FireNavigationCompleted();
    EXPECT_EQ(closing->url, L"https://a.test/");
    EXPECT_TRUE(closing->title.empty());
    // This drops the last strong reference. The events fired next find no tab at all, whereas the
    // ones above found a tab whose alive flag was clear.
    closing.reset();
    EXPECT_TRUE(watch.expired()); // no callback keeps the record alive
    view->FireDocumentTitleChanged(L"Later");
    view->FireNavigationCompleted();
    EXPECT_EQ(Caption(), caption);
    EXPECT_EQ(GetActiveTab(), other);
    EXPECT_TRUE(ReadRecordFile(HistoryFileName).empty());
}

// With no incognito engine yet, the tab joins the strip at once and its view waits for the
// environment. If the tab is closed meanwhile, the environment is still kept for later use, but no
// controller is asked for.
TEST_F(EngineHost, IncognitoTabClosedBeforeItsEnvironmentGetsNoWebView) {
    auto normal = OpenTab(L"https://a.test/");
    CreateNewTab(HomeUrl, true, true);
    ASSERT_EQ(fake::PendingEnvironments.size(), 1u);
    EXPECT_NE(fake::PendingEnvironments[0].userDataFolder.find(L"\\WebView2-Incognito"),
              std::wstring::npos);
    EXPECT_TRUE(std::filesystem::exists(DataPath(L"WebView2-Incognito")));
    CloseTab(1);

    auto environment = fake::CompleteEnvironment(0);
    ASSERT_TRUE(environment);
    EXPECT_EQ(IncognitoEnvironment.Get(), environment.Get());
    EXPECT_TRUE(environment->pending.empty());
    EXPECT_EQ(GetActiveTab(), normal);
}

TEST_F(EngineHost, IncognitoEnvironmentIsCreatedOnceAndReusedForInPrivateViews) {
    CreateNewTab(HomeUrl, true, true);
    auto environment = fake::CompleteEnvironment(0);
    ASSERT_EQ(environment->pending.size(), 1u);
    environment->CompleteController(0);
    EXPECT_TRUE(TabList[0]->incognito);
    EXPECT_TRUE(TabList[0]->webview);

    CreateNewTab(HomeUrl, true, true);
    // Completed entries stay in this list, so its size counts the environments asked for so far.
    // Still one means that the second tab reused the first tab's engine.
    EXPECT_EQ(fake::PendingEnvironments.size(), 1u);
    ASSERT_EQ(environment->pending.size(), 2u);
    // Incognito pages keep what they store in the engine's memory; normal ones on disk.
    EXPECT_TRUE(environment->pending[0].inPrivate);
    EXPECT_TRUE(environment->pending[1].inPrivate);
    CreateNewTab(HomeUrl, true, false);
    ASSERT_FALSE(normal_->pending.empty());
    EXPECT_FALSE(normal_->pending.back().inPrivate);
}

TEST_F(EngineHost, FailedEnvironmentShowsTheRuntimeMissingMessage) {
    NormalEnvironment.Reset();
    bool continued = false;
    EnsureEnvironment(false, [&] { continued = true; });
    fake::CompleteEnvironment(0, E_FAIL);
    EXPECT_FALSE(continued);
    EXPECT_FALSE(NormalEnvironment);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].title, L"Quellis Browser");
    // MB_ICONWARNING is made of two bits that other icon flags use singly, so the masked value is
    // compared with the whole flag; a test for non-zero would accept an error icon too.
    EXPECT_EQ(messages_[0].flags & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    // Searching backwards from position 0 can match only at the start, which makes this a "begins
    // with" check.
    EXPECT_EQ(messages_[0].text.rfind(L"Microsoft Edge WebView2 Runtime not found.\n\nQuellis "
                                      L"Browser needs the WebView2 Runtime to show web pages.\n",
                                      0),
              0u);
    EXPECT_NE(messages_[0].text.find(L"\nfrom "), std::wstring::npos);
    EXPECT_NE(messages_[0].text.find(L" and install it, then start Quellis Browser again."),
              std::wstring::npos);
}

// The engine is asked for before the main window exists. Its failure waits for the first load,
// which tells it over the window once, whether the failure came before it or after it joined;
// an engine that fails is not launched a second time.
TEST_F(EngineHost, AnEarlyStartsFailureIsToldOnceByTheFirstLoad) {
    for (bool failsBeforeTheFirstLoad : {true, false}) {
        SCOPED_TRACE(failsBeforeTheFirstLoad ? "fails before" : "fails after");
        messages_.clear();
        NormalEnvironment.Reset();
        bool continued = false;
        StartEngineEarly();
        // The list grows from round to round, so the request is found by its place at the end. A
        // final size of early + 1 proves that the first load did not ask for a second engine.
        const size_t early = fake::PendingEnvironments.size() - 1;
        if (failsBeforeTheFirstLoad)
            fake::CompleteEnvironment(early, E_FAIL);
        EXPECT_TRUE(messages_.empty());
        EnsureStartEnvironment([&] { continued = true; });
        if (!failsBeforeTheFirstLoad) {
            EXPECT_TRUE(messages_.empty());
            fake::CompleteEnvironment(early, E_FAIL);
        }
        EXPECT_EQ(fake::PendingEnvironments.size(), early + 1);
        EXPECT_FALSE(continued);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text.rfind(L"Microsoft Edge WebView2 Runtime not found.", 0), 0u);
    }
    // A success before or after the first load's request: its tabs open, on the one engine.
    for (bool readyBeforeTheFirstLoad : {true, false}) {
        messages_.clear();
        NormalEnvironment.Reset();
        bool continued = false;
        StartEngineEarly();
        const size_t early = fake::PendingEnvironments.size() - 1;
        if (readyBeforeTheFirstLoad)
            fake::CompleteEnvironment(early);
        EnsureStartEnvironment([&] { continued = true; });
        if (!readyBeforeTheFirstLoad)
            fake::CompleteEnvironment(early);
        EXPECT_EQ(fake::PendingEnvironments.size(), early + 1);
        EXPECT_TRUE(continued);
        EXPECT_TRUE(NormalEnvironment);
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(EngineHost, ExistingEnvironmentRunsTheContinuationAtOnce) {
    bool continued = false;
    // The continuation runs before EnsureEnvironment returns, so callers must have everything it
    // uses ready before the call.
    EnsureEnvironment(false, [&] { continued = true; });
    EXPECT_TRUE(continued);
    EXPECT_TRUE(fake::PendingEnvironments.empty());
}

// The engine asked for at start and a second start's tab before it arrives: one engine, and
// everyone who waited for it goes on.
TEST_F(EngineHost, CallersWhileTheEnvironmentIsOnItsWayShareIt) {
    NormalEnvironment.Reset();
    std::vector<int> continued;
    // An empty continuation is accepted: this caller only starts the engine. The two after it join
    // the same request and are run in the order they asked.
    EnsureEnvironment(false, {});
    EnsureEnvironment(false, [&] { continued.push_back(1); });
    EnsureEnvironment(false, [&] { continued.push_back(2); });
    ASSERT_EQ(fake::PendingEnvironments.size(), 1u);
    fake::CompleteEnvironment(0);
    EXPECT_EQ(continued, (std::vector<int>{1, 2}));
    EXPECT_TRUE(NormalEnvironment);

    // A failed one is asked for afresh by the next caller.
    NormalEnvironment.Reset();
    // Continuation 3 waits on the request that fails and is dropped with it. The later success
    // runs only 4, hence the expected 1, 2, 4.
    EnsureEnvironment(false, [&] { continued.push_back(3); });
    fake::CompleteEnvironment(fake::PendingEnvironments.size() - 1, E_FAIL);
    EnsureEnvironment(false, [&] { continued.push_back(4); });
    fake::CompleteEnvironment(fake::PendingEnvironments.size() - 1);
    EXPECT_EQ(continued, (std::vector<int>{1, 2, 4}));
}

// Startup 1 opens the home page even though a custom homepage is set; startup 0 opens the custom
// one.
TEST_F(EngineHost, FirstTabFollowsStartupAndHomePageSettings) {
    struct Case {
        int startup;
        std::wstring homepage, expected;
    } cases[] = {
        {1, L"https://custom.test/", HomeUrl},
        {0, L"https://custom.test/", L"https://custom.test/"},
        {0, L"", HomeUrl},
    };
    for (const auto& k : cases) {
        TabList.clear();
        Settings.startup = k.startup;
        Settings.homepage = k.homepage;
        NormalEnvironment.Reset();
        // OpenFirstTab is the continuation here, so the tab appears only once the environment
        // below completes.
        EnsureEnvironment(false, OpenFirstTab);
        auto environment = fake::CompleteEnvironment(fake::PendingEnvironments.size() - 1);
        ASSERT_EQ(TabList.size(), 1u);
        environment->CompleteController(0);
        auto* view = ViewOf(TabList[0]);
        if (k.expected == HomeUrl) {
            EXPECT_TRUE(view->navigations.empty());
            EXPECT_FALSE(view->loadedStrings.empty());
        } else {
            EXPECT_EQ(view->navigations, std::vector<std::wstring>{k.expected});
        }
    }
}

// The return value tells whether the file was written: true for missing, altered or shortened
// content, false when the bytes already match or there is no image to write.
TEST(LoaderFile, IsRewrittenOnlyWhenItsBytesDiffer) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring path = std::wstring(base) + L"qb-appcore-loader.dll";
    // A file left by an earlier run could already hold these bytes, and the first call would then
    // return false.
    DeleteFileW(path.c_str());
    const std::string image = "IMAGE-0123456789";
    auto read = [&] {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    EXPECT_TRUE(WriteLoaderIfChanged(path, image.data(), image.size())); // missing: written
    EXPECT_EQ(read(), image);
    {
        // The inner block closes the stream, so the bytes are on file and the handle is gone
        // before the next call opens the same path. Both texts are 16 bytes long, so comparing
        // sizes alone would keep the damaged file.
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        out << "OTHER-0123456789"; // same size, damaged content: replaced
    }
    EXPECT_TRUE(WriteLoaderIfChanged(path, image.data(), image.size()));
    EXPECT_EQ(read(), image);
    EXPECT_FALSE(WriteLoaderIfChanged(path, image.data(), image.size())); // the same: left
    {
        std::ofstream out(std::filesystem::path(path), std::ios::binary);
        out << "TRUNC"; // truncated: replaced
    }
    EXPECT_TRUE(WriteLoaderIfChanged(path, image.data(), image.size()));
    EXPECT_EQ(read(), image);
    EXPECT_FALSE(WriteLoaderIfChanged(path, nullptr, 0)); // no resource: nothing written
    DeleteFileW(path.c_str());
}

} // namespace
} // namespace core_test
