// A download's progress against this machine's Chromium: a slow server sends 20 MB in pieces;
// the operation knows the total, its received bytes rise in steps no closer than the promised
// half second, an end time can be told while it runs, and Cancel ends it interrupted with no
// file left anywhere.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace qbtest {
namespace {

using DownloadProgress = EngineSuite;

constexpr INT64 kSize = 20 * 1024 * 1024;

Route SlowTwentyMegabytes(const char* name, int gapMs) {
    Route route{std::string(static_cast<size_t>(kSize), 'p'), "application/octet-stream",
                std::string("Content-Disposition: attachment; filename=\"") + name + "\"\r\n"};
    route.pieceBytes = 512 * 1024;
    route.pieceGapMs = gapMs;
    return route;
}

// What the host saw of one download.
struct Seen {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    std::vector<INT64> received; // at each BytesReceivedChanged
    std::vector<INT64> totals;
    std::vector<ULONGLONG> ticks;
    std::vector<std::wstring> endTimes;
    std::wstring resultPath;
    std::vector<COREWEBVIEW2_DOWNLOAD_STATE> states;
};

void FollowDownloads(ICoreWebView2* webView, const std::wstring& path, Seen& seen) {
    ComPtr<ICoreWebView2_4> webView4;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView4)));
    Seen* target = &seen;
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler>(
            [target, path](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                args->get_DownloadOperation(&target->operation);
                args->put_ResultFilePath(path.c_str());
                args->put_Handled(TRUE);
                target->operation->add_BytesReceivedChanged(
                    Handler<ICoreWebView2BytesReceivedChangedEventHandler>(
                        [target](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                            INT64 value = 0;
                            sender->get_BytesReceived(&value);
                            target->received.push_back(value);
                            sender->get_TotalBytesToReceive(&value);
                            target->totals.push_back(value);
                            target->ticks.push_back(GetTickCount64());
                            LPWSTR text = nullptr;
                            sender->get_EstimatedEndTime(&text);
                            target->endTimes.push_back(TakeString(text));
                            return S_OK;
                        })
                        .Get(),
                    nullptr);
                target->operation->add_StateChanged(
                    Handler<ICoreWebView2StateChangedEventHandler>(
                        [target](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                            COREWEBVIEW2_DOWNLOAD_STATE state;
                            sender->get_State(&state);
                            target->states.push_back(state);
                            return S_OK;
                        })
                        .Get(),
                    nullptr);
                return S_OK;
            })
            .Get(),
        nullptr);
}

TEST_F(DownloadProgress, ReceivedBytesRiseAtMostTwiceASecondTowardsAKnownTotal) {
    server->Add("/slow.bin", SlowTwentyMegabytes("slow.bin", 100));
    TempFolder target;
    const std::wstring path = target.Path() + L"\\slow.bin";
    Seen seen;
    FollowDownloads(webView, path, seen);
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(server->Url("a.test", "/slow.bin").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !seen.states.empty(); }, 90000));
    EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED}, seen.states);

    ASSERT_GE(seen.received.size(), 3u) << "four seconds of download gave too few reports";
    for (size_t i = 0; i < seen.received.size(); ++i) {
        EXPECT_EQ(kSize, seen.totals[i]) << "report " << i;
        EXPECT_LE(seen.received[i], kSize) << "report " << i;
        if (i > 0) {
            EXPECT_GT(seen.received[i], seen.received[i - 1]) << "report " << i;
            // The promise is a least distance: a slow machine only spaces them further.
            EXPECT_GE(seen.ticks[i] - seen.ticks[i - 1], 450u) << "report " << i;
        }
    }
    EXPECT_LT(seen.received.front(), kSize);
    // While it runs at a steady pace its end can be told: a UTC time in ISO 8601.
    bool toldEnd = false;
    for (const std::wstring& end : seen.endTimes) {
        if (!end.empty()) {
            toldEnd = true;
            EXPECT_EQ(20u, end.size()) << Utf8(end);
            EXPECT_EQ(L'T', end[10]) << Utf8(end);
            EXPECT_EQ(L'Z', end.back()) << Utf8(end);
        }
    }
    EXPECT_TRUE(toldEnd);

    // Once complete, both counts are the file's size, and no end is foretold any more.
    INT64 received = 0, total = 0;
    seen.operation->get_BytesReceived(&received);
    seen.operation->get_TotalBytesToReceive(&total);
    EXPECT_EQ(kSize, received);
    EXPECT_EQ(kSize, total);
    LPWSTR text = nullptr;
    seen.operation->get_EstimatedEndTime(&text);
    EXPECT_EQ(L"", TakeString(text));
    seen.operation->get_ResultFilePath(&text);
    EXPECT_EQ(path, TakeString(text));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(static_cast<DWORD>(kSize), data.nFileSizeLow);
}

// A private view's downloads run in a browser context of their own, which Chromium's reports do
// not name: Cancel must reach them there as well.
TEST_F(DownloadProgress, CancelEndsARunningDownloadInterruptedAndLeavesNoFile) {
    server->Add("/cancel.bin", SlowTwentyMegabytes("cancel.bin", 300));
    auto privateView = CreateView(environment, 480, 360, true);
    ASSERT_TRUE(privateView);
    const struct {
        const char* name;
        ICoreWebView2* view;
    } cases[] = {{"normal view", webView}, {"private view", privateView->webView.Get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder target;
        const std::wstring path = target.Path() + L"\\cancel.bin";
        Seen seen;
        FollowDownloads(c.view, path, seen);
        ASSERT_HRESULT_SUCCEEDED(c.view->Navigate(server->Url("a.test", "/cancel.bin").c_str()));
        ASSERT_TRUE(PumpUntil([&] { return !seen.received.empty(); }, 60000));
        EXPECT_TRUE(seen.states.empty()) << "the slow server cannot have sent it all yet";
        ASSERT_HRESULT_SUCCEEDED(seen.operation->Cancel());
        ASSERT_TRUE(PumpUntil([&] { return !seen.states.empty(); }, 30000));
        EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED}, seen.states);
        const size_t reports = seen.received.size();
        PumpFor(1200);
        EXPECT_EQ(reports, seen.received.size()) << "progress came after the download ended";
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
        // Chromium's own partial file is gone too.
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((folder->Path() + L"\\EngineDownloads\\*").c_str(), &entry);
        std::vector<std::wstring> left;
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    left.push_back(entry.cFileName);
            } while (FindNextFileW(find, &entry));
            FindClose(find);
        }
        EXPECT_TRUE(left.empty()) << Utf8(left.empty() ? L"" : left.front());
        // Cancelling what has ended does nothing.
        EXPECT_HRESULT_SUCCEEDED(seen.operation->Cancel());
        PumpFor(300);
        EXPECT_EQ(1u, seen.states.size());
    }
}

} // namespace
} // namespace qbtest
