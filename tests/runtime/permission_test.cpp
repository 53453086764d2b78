// Permission requests against this machine's Chromium: what the host decides is what the page's
// call meets. The pages are served on localhost, a secure context, where the capabilities exist.
#include "runtime_fixture.h"
#include "view/page_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qbtest {
namespace {

// Each of these scripts settles as text whether the call succeeds or fails, so the tests can
// compare strings. The 1000 ms limit makes an allowed request that finds no position end in the
// error callback instead of hanging.
const wchar_t kLocation[] =
    L"new Promise((resolve) => navigator.geolocation.getCurrentPosition("
    L"() => resolve('position'), (e) => resolve('error ' + e.code), {timeout: 1000}))";
const wchar_t kCamera[] =
    L"navigator.mediaDevices.getUserMedia({video: true}).then(() => 'stream', (e) => e.name)";
const wchar_t kMicrophone[] =
    L"navigator.mediaDevices.getUserMedia({audio: true}).then(() => 'stream', (e) => e.name)";

// The name goes into the script unescaped, so it must not hold a quote. The promise gives
// 'granted', 'denied' or 'prompt'; asking for the state does not itself raise a permission
// request.
std::wstring Query(const wchar_t* name) {
    return std::wstring(L"navigator.permissions.query({name: '") + name + L"'}).then(s => s.state)";
}

class Permissions : public EngineSuite {
protected:
    // Every test gets a new view, so a handler added by Decide does not reach the next one. A
    // failed ASSERT here keeps the test's body from running, so the bodies use view unchecked.
    void SetUp() override {
        ASSERT_TRUE(environment);
        view = CreateView(environment);
        ASSERT_TRUE(view);
        server->Add("/ask", "<!doctype html><title>asking</title>");
        ASSERT_TRUE(NavigateAndWait(view->webView.Get(), server->Url("localhost", "/ask")));
    }
    // Call this before the page asks. The handler stays for the life of the view and gives every
    // later request the same state, set before it returns, so no deferral is needed. A test that
    // never calls it gets the view's own dialog instead.
    void Decide(COREWEBVIEW2_PERMISSION_STATE state) {
        view->webView->add_PermissionRequested(
            Handler<ICoreWebView2PermissionRequestedEventHandler>(
                [this, state](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                    COREWEBVIEW2_PERMISSION_KIND kind{};
                    EXPECT_HRESULT_SUCCEEDED(args->get_PermissionKind(&kind));
                    kinds.push_back(kind);
                    LPWSTR uri = nullptr;
                    EXPECT_HRESULT_SUCCEEDED(args->get_Uri(&uri));
                    uris.push_back(TakeString(uri));
                    EXPECT_HRESULT_SUCCEEDED(args->put_State(state));
                    return S_OK;
                })
                .Get(),
            nullptr);
    }
    // The settled value of a promise the page makes, as text.
    std::string Await(const std::wstring& promise) {
        // Running a script does not wait for a promise, so the outcome is parked in window.settled
        // and polled. Clearing it first keeps the result of an earlier Await from being taken for
        // this one.
        Evaluate(view->webView.Get(),
                 L"window.settled = undefined; Promise.resolve(" + promise +
                     L").then((v) => window.settled = String(v), (e) => window.settled = "
                     L"'throws ' + e.name)");
        std::string result;
        // Results come back as JSON: undefined reads as null without quotes, while a settled value
        // is a quoted string, so even String(null) differs from "not yet". If the pump gives up,
        // "null" is returned and the caller's comparison fails.
        PumpUntil([&] {
            result = Evaluate(view->webView.Get(), L"window.settled");
            return result != "null";
        });
        return result;
    }
    // Cuts the final slash, because the test expects the request's uri to be a bare origin.
    std::wstring Origin() const {
        std::wstring url = server->Url("localhost", "/");
        return url.substr(0, url.size() - 1);
    }

    // Filled together, in the order of the requests: entry i of kinds and entry i of uris belong
    // to the same one.
    std::vector<COREWEBVIEW2_PERMISSION_KIND> kinds;
    std::vector<std::wstring> uris;
};

// Answers the page's permission dialog in view from another thread while the test's thread
// waits for the page, keeping what it said.
class PromptAnswerer {
public:
    // The answers are command ids such as IDOK, used up one per dialog in order. The thread starts
    // in the body, once the members that Run reads have been initialised.
    PromptAnswerer(HWND view, std::vector<int> answers)
        : view_(view), answers_(std::move(answers)) {
        thread_ = std::thread([this] { Run(); });
    }
    // stop_ has to be set before the join: if fewer dialogs came up than there are answers, Run
    // would otherwise go on looking and the join would never return.
    ~PromptAnswerer() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::wstring> texts; // read once the test has seen its result

private:
    void Run() {
        size_t next = 0;
        while (!stop_ && next < answers_.size()) {
            // The title is matched as well as the class, since an alert uses the same window class
            // and must not use up an answer.
            HWND box =
                FindWindowExW(view_, nullptr, rt::kPageDialogClassName, L"Permission request");
            // Shown once it is whole.
            if (box && IsWindowVisible(box)) {
                std::wstring text;
                EnumChildWindows(
                    box,
                    [](HWND child, LPARAM found) {
                        wchar_t buffer[512] = {};
                        // For a window of this process this sends a message to the thread that
                        // owns it, so it returns only while the test's thread is pumping, as it is
                        // inside Await.
                        GetWindowTextW(child, buffer, 512);
                        *reinterpret_cast<std::wstring*>(found) += buffer;
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&text));
                // Stored before the answer is posted, so the text is already there when the page's
                // call settles and the test reads it.
                texts.push_back(text);
                PostMessageW(box, WM_COMMAND, answers_[next++], 0);
                // Waits for this dialog to go. Otherwise the next round could find the same window
                // and spend the second answer on it: with {IDOK, IDCANCEL}, both would go to the
                // first question.
                while (!stop_ && IsWindow(box)) {
                    Sleep(20);
                }
            }
            Sleep(20);
        }
    }
    HWND view_;
    std::vector<int> answers_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(Permissions, DeniedLocationAndCameraFailAsRefusalsWithoutAPrompt) {
    Decide(COREWEBVIEW2_PERMISSION_STATE_DENY);
    EXPECT_EQ("\"error 1\"", Await(kLocation)); // PERMISSION_DENIED
    EXPECT_EQ("\"NotAllowedError\"", Await(kCamera));
    EXPECT_EQ("\"denied\"", Await(Query(L"geolocation")));
    EXPECT_EQ("\"denied\"", Await(Query(L"camera")));
    // Just two entries: the two state queries reached the handler with nothing.
    EXPECT_EQ((std::vector<COREWEBVIEW2_PERMISSION_KIND>{COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
                                                         COREWEBVIEW2_PERMISSION_KIND_CAMERA}),
              kinds);
    EXPECT_EQ((std::vector<std::wstring>{Origin(), Origin()}), uris);
    EXPECT_EQ(nullptr,
              FindWindowExW(view->ViewWindow(), nullptr, rt::kPageDialogClassName, nullptr));
}

TEST_F(Permissions, AllowedRequestsProceedAndReportGranted) {
    Decide(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
    EXPECT_EQ("\"granted\"", Await(L"Notification.requestPermission()"));
    EXPECT_EQ("\"granted\"", Await(Query(L"notifications")));
    // No position and no camera exist here: the calls fail, but not as refusals.
    EXPECT_NE("\"error 1\"", Await(kLocation));
    EXPECT_EQ("\"granted\"", Await(Query(L"geolocation")));
    EXPECT_NE("\"NotAllowedError\"", Await(kCamera));
    EXPECT_EQ("\"granted\"", Await(Query(L"camera")));
    // Notifications, location and camera raised one request each; the three queries between them
    // raised none.
    EXPECT_EQ(3u, kinds.size());
}

TEST_F(Permissions, UndecidedRequestsAskTheUserNamingTheSiteAndTheCapability) {
    std::vector<std::wstring> texts;
    {
        // Decide is not called here, so the view asks by dialog. IDOK answers the notification
        // request and IDCANCEL the microphone one.
        PromptAnswerer answerer(view->ViewWindow(), {IDOK, IDCANCEL});
        EXPECT_EQ("\"granted\"", Await(L"Notification.requestPermission()"));
        EXPECT_EQ("\"NotAllowedError\"", Await(kMicrophone));
        // Copied while the answerer is alive; the end of the block then joins its thread.
        texts = answerer.texts;
    }
    // A refusal the user gave is remembered, unlike the one in the next test.
    EXPECT_EQ("\"denied\"", Await(Query(L"microphone")));
    ASSERT_EQ(2u, texts.size());
    std::wstring host = L"localhost:" + std::to_wstring(server->Port());
    EXPECT_NE(std::wstring::npos, texts[0].find(host)) << Utf8(texts[0]);
    EXPECT_NE(std::wstring::npos, texts[0].find(L"notifications")) << Utf8(texts[0]);
    EXPECT_NE(std::wstring::npos, texts[1].find(L"microphone")) << Utf8(texts[1]);
}

// A page the user refused any more dialogs has its permission calls refused without a question;
// that refusal is no answer of the user's, so nothing is kept for the site.
TEST_F(Permissions, ARefusalNoOneWasAskedIsNotKeptForTheSite) {
    // The timer lets the script call finish before alert blocks the page. An ASSERT in here leaves
    // only the lambda, not the test.
    auto alertAndAnswer = [&](bool refuseMore) {
        ASSERT_HRESULT_SUCCEEDED(
            view->webView->ExecuteScript(L"setTimeout(() => alert('hello'))", nullptr));
        HWND box = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            box = FindWindowExW(view->ViewWindow(), nullptr, rt::kPageDialogClassName, nullptr);
            return box && IsWindowVisible(box);
        }));
        if (refuseMore) {
            HWND check = GetDlgItem(box, rt::kDialogSuppressId);
            ASSERT_TRUE(check);
            // Sent, not posted, so the box is ticked before the IDOK posted below is handled.
            SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(box); }));
    };
    // An origin no other test has answered for (the engine keeps answers for the profile).
    ASSERT_TRUE(NavigateAndWait(view->webView.Get(), server->Url("127.0.0.1", "/ask")));
    // The precondition of the last check: "prompt" at the end means something only if the site
    // starts without an answer.
    ASSERT_EQ("\"prompt\"", Await(Query(L"microphone")));
    alertAndAnswer(false);
    alertAndAnswer(true);
    // No answerer is running, so a dialog here would stay open, and Await would return "null"
    // rather than the refusal.
    EXPECT_EQ("\"NotAllowedError\"", Await(kMicrophone));
    EXPECT_EQ("\"prompt\"", Await(Query(L"microphone")));
}

} // namespace
} // namespace qbtest
