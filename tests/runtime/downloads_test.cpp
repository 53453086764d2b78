// Downloads against this machine's Chromium: the file lands whole where the handler chose, the
// header comes as the server sent it, and a download that fails or finds its path taken ends
// interrupted, leaving nothing of its own behind and anything else untouched; so does one
// running when the engine dies.
#include "runtime_fixture.h"

#include "page/downloads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qbtest {
namespace {

using Downloads = EngineSuite;

// Tells whether folder holds nothing but its own two dot entries; a subfolder counts as content. A
// folder that cannot be listed, such as one never created, counts as empty, so a caller learns
// that nothing is left in it, not that it exists.
bool FolderIsEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return true;
    }
    bool empty = true;
    do {
        std::wstring name = entry.cFileName;
        // Once one real name has been met the result stays false, whatever entries follow.
        empty = empty && (name == L"." || name == L"..");
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return empty;
}

// One download as the handler saw it.
struct Download {
    std::wstring uri;
    std::wstring contentDisposition;
    // Starts as a value the tests do not expect at the start, so a state that was never read
    // cannot pass for IN_PROGRESS.
    COREWEBVIEW2_DOWNLOAD_STATE startState = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
    // One entry for each StateChanged event, in order. Tests wait for the first entry and then
    // compare the whole list, so an extra change that has already arrived fails them too.
    std::vector<COREWEBVIEW2_DOWNLOAD_STATE> changes;
    // Set when the download starts and held from then on, so the operation can still be used after
    // the handler has returned. A test can also wait for it to become non-null as the sign of a
    // start.
    ComPtr<ICoreWebView2DownloadOperation> operation;
};

// Registers a handler that sends every download to path; before returning it runs chosen.
void HandleDownloads(ICoreWebView2* webView, const std::wstring& path, Download& download,
                     std::function<void()> chosen = {}) {
    // The handlers keep referring to download after this function returns, so the caller's object
    // must outlive their events; path and chosen are copied. A failed assertion here ends this
    // function alone, and the calling test goes on.
    ComPtr<ICoreWebView2_4> webView4;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView4)));
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler>(
            [&download, path, chosen](ICoreWebView2*,
                                      ICoreWebView2DownloadStartingEventArgs* args) {
                // Without an operation there is nothing to follow: no change is recorded, and a
                // test waiting for one runs into its timeout.
                if (FAILED(args->get_DownloadOperation(&download.operation))) {
                    return E_FAIL;
                }
                LPWSTR text = nullptr;
                download.operation->get_Uri(&text);
                download.uri = TakeString(text);
                download.operation->get_ContentDisposition(&text);
                download.contentDisposition = TakeString(text);
                download.operation->get_State(&download.startState);
                // A relative path must be refused. This is tried before the real path is set, so
                // the absolute path is the last one given.
                EXPECT_EQ(E_INVALIDARG, args->put_ResultFilePath(L"relative.bin"));
                args->put_ResultFilePath(path.c_str());
                args->put_Handled(TRUE);
                // The inner handler runs after this one has returned, so it carries a pointer to
                // the caller's object by value.
                Download* target = &download;
                download.operation->add_StateChanged(
                    Handler<ICoreWebView2StateChangedEventHandler>(
                        [target](ICoreWebView2DownloadOperation* sender, IUnknown*) {
                            COREWEBVIEW2_DOWNLOAD_STATE state;
                            sender->get_State(&state);
                            target->changes.push_back(state);
                            return S_OK;
                        })
                        .Get(),
                    nullptr);
                // Runs after the path has been set and before the engine gets control back, which
                // lets a test change the disk at exactly that point.
                if (chosen) {
                    chosen();
                }
                return S_OK;
            })
            .Get(),
        nullptr);
}

// A device name "exists" under every number: the search for a free name once never ended.
TEST(DefaultDownloadPaths, DeviceNamesBecomeOrdinaryFilesThatCanBeCreated) {
    // The underscore goes before the first dot, not the last: con.tar.gz becomes con_.tar.gz. Case
    // does not matter (NUL, Com9), and a blank before the dot does not hide a device, so "Com9
    // .x.y" becomes "Com9 _.x.y". The name console.txt merely begins like a device and stays as it
    // is.
    const struct {
        const wchar_t* suggested;
        const wchar_t* expectedName;
    } cases[] = {
        {L"con.tar.gz", L"con_.tar.gz"}, {L"lpt1.tar.gz", L"lpt1_.tar.gz"},
        {L"NUL.txt.gz", L"NUL_.txt.gz"}, {L"aux", L"aux_"},
        {L"Com9 .x.y", L"Com9 _.x.y"},   {L"console.txt", L"console.txt"},
    };
    for (const auto& c : cases) {
        // A name is reserved exactly when the table expects it to change, so no third column is
        // needed: true for the first five cases, false for console.txt.
        EXPECT_EQ(rt::IsReservedDeviceName(c.suggested),
                  std::wstring(c.suggested) != c.expectedName)
            << Utf8(c.suggested);
        std::wstring path = rt::DefaultDownloadPath(c.suggested);
        std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        EXPECT_EQ(c.expectedName, name) << Utf8(c.suggested);
        // CREATE_NEW succeeds only when nothing exists under the name, so this also shows that the
        // proposed path was free.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << Utf8(path);
        if (file != INVALID_HANDLE_VALUE) {
            // A valid handle is not proof enough, since opening a device such as NUL succeeds too;
            // the type tells a disk file from a device.
            EXPECT_EQ(FILE_TYPE_DISK, GetFileType(file)) << Utf8(path);
            CloseHandle(file);
            // The file lies in the default download folder and not in a TempFolder, so it has to
            // be removed here. It was opened without sharing, so the handle must be closed first.
            DeleteFileW(path.c_str());
        }
    }
}

TEST_F(Downloads, AnAttachmentLandsWholeAtTheChosenPathWithItsHeaderAsSent) {
    std::string body(300000, '\0');
    // The bytes run through the values 0 to 250 and repeat every 251 places: index 35 gives 245,
    // index 36 gives 252 % 251 = 1. Zero bytes and line ends are among them, and a lost or doubled
    // piece shifts the rest unless its length is a multiple of 251.
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 7 % 251);
    }
    server->Add("/a.pdf", Route{body, "application/pdf",
                                "Content-Disposition: attachment; filename=\"a b.pdf\"\r\n"});
    TempFolder target;
    std::wstring path = target.Path() + L"\\chosen name.pdf";
    Download download;
    HandleDownloads(webView, path, download);
    std::wstring url = server->Url("a.test", "/a.pdf");
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(url.c_str()));
    // The navigation turns into a download, so the test waits for the download's state and not for
    // a page to load.
    ASSERT_TRUE(PumpUntil([&] { return !download.changes.empty(); }));
    EXPECT_EQ(url, download.uri);
    EXPECT_EQ(L"attachment; filename=\"a b.pdf\"", download.contentDisposition);
    EXPECT_EQ(COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS, download.startState);
    EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED}, download.changes);
    // Compared inside EXPECT_TRUE so that a failure does not print 300000 bytes twice.
    EXPECT_TRUE(ReadFileBytes(path) == body) << "the file differs from what was served";
    EXPECT_TRUE(FolderIsEmpty(folder->Path() + L"\\EngineDownloads"));
    // The page stays usable.
    server->Add("/after", "<title>after</title>");
    bool success = false;
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/after"), &success));
    EXPECT_TRUE(success);
}

TEST_F(Downloads, ADroppedConnectionEndsInterruptedWithNoFile) {
    Route route{std::string(400000, 'x'), "application/octet-stream",
                "Content-Disposition: attachment; filename=\"drop.bin\"\r\n"};
    // The body has 400000 bytes, so the connection breaks long before the announced length is
    // reached.
    route.dropAfter = 5000;
    server->Add("/drop.bin", route);
    TempFolder target;
    std::wstring path = target.Path() + L"\\drop.bin";
    Download download;
    HandleDownloads(webView, path, download);
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(server->Url("a.test", "/drop.bin").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !download.changes.empty(); }, 60000));
    EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED}, download.changes);
    // Not even the part that did arrive may show up under the chosen name.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    EXPECT_TRUE(FolderIsEmpty(folder->Path() + L"\\EngineDownloads"));
}

TEST_F(Downloads, APathTakenMeanwhileEndsInterruptedAndTheFileThereStays) {
    server->Add("/taken.bin", Route{std::string(200000, 'd'), "application/octet-stream",
                                    "Content-Disposition: attachment\r\n"});
    TempFolder target;
    std::wstring path = target.Path() + L"\\taken.bin";
    Download download;
    // Another program writes the file once the handler has chosen the path.
    HandleDownloads(webView, path, download, [path] { WriteFileBytes(path, "mine"); });
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(server->Url("a.test", "/taken.bin").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !download.changes.empty(); }));
    // With no filename in the header the text is the bare word, without the line end the route
    // sends after it.
    EXPECT_EQ(L"attachment", download.contentDisposition);
    // The server sends this body in full, so the interruption comes from the occupied path and not
    // from the network.
    EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED}, download.changes);
    // The other program's four bytes must survive both ways of losing them: being overwritten by
    // the download, or deleted when it cleans up.
    EXPECT_EQ("mine", ReadFileBytes(path));
    EXPECT_TRUE(FolderIsEmpty(folder->Path() + L"\\EngineDownloads"));
}

// A link with the download attribute is a download of its own: its header comes with it, and
// the path the engine proposes takes the server's name over the address and over the attribute's
// value, and the attribute's value over the address.
TEST_F(Downloads, ALinkWithTheDownloadAttributeCarriesTheServersName) {
    // In order: an attribute without a value, an attribute value that loses to the server's name,
    // an encoded filename* that is decoded for the proposed name but left raw in the header, and
    // no header at all, where mine.txt wins over plaindl from the address.
    const struct {
        const char* link;
        const char* path;
        const char* headers;
        const wchar_t* expectedHeader;
        const wchar_t* expectedName;
    } cases[] = {
        {"<a href='/samedl' download>get</a>", "/samedl",
         "Content-Disposition: attachment; filename=\"same.bin\"\r\n",
         L"attachment; filename=\"same.bin\"", L"same.bin"},
        {"<a href='/attrdl' download='mine.txt'>get</a>", "/attrdl",
         "Content-Disposition: attachment; filename=\"server.bin\"\r\n",
         L"attachment; filename=\"server.bin\"", L"server.bin"},
        {"<a href='/stardl' download>get</a>", "/stardl",
         "Content-Disposition: attachment; filename*=UTF-8''star%20name.bin\r\n",
         L"attachment; filename*=UTF-8''star%20name.bin", L"star name.bin"},
        {"<a href='/plaindl' download='mine.txt'>get</a>", "/plaindl", "", L"", L"mine.txt"},
    };
    struct Seen {
        std::wstring header;
        std::wstring proposed;
    };
    std::vector<Seen> seen;
    TempFolder target;
    ComPtr<ICoreWebView2_4> webView4;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView4)));
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                ComPtr<ICoreWebView2DownloadOperation> operation;
                args->get_DownloadOperation(&operation);
                LPWSTR text = nullptr;
                operation->get_ContentDisposition(&text);
                Seen download{TakeString(text), {}};
                // Read before this handler sets a path of its own, so it is still the engine's
                // proposal.
                args->get_ResultFilePath(&text);
                download.proposed = TakeString(text);
                // Keeps the part after the last backslash. Without a backslash, npos + 1 wraps to
                // 0 and nothing is erased.
                download.proposed.erase(0, download.proposed.find_last_of(L'\\') + 1);
                seen.push_back(download);
                // The count is taken after the push, so the files are 1.bin, 2.bin and so on, and
                // the cases do not collide in the shared folder.
                const std::wstring path =
                    target.Path() + L"\\" + std::to_wstring(seen.size()) + L".bin";
                return args->put_ResultFilePath(path.c_str());
            })
            .Get(),
        nullptr);
    for (const auto& c : cases) {
        server->Add(c.path, Route{"body", "application/octet-stream", c.headers});
        server->Add(std::string("/page") + c.path, c.link);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", std::string("/page") + c.path)));
        // One handler serves every case and seen keeps growing, so waiting for it to pass this
        // count makes back() the entry of the present case.
        const size_t before = seen.size();
        Evaluate(webView, L"document.querySelector('a').click(), 1");
        ASSERT_TRUE(PumpUntil([&] { return seen.size() > before; })) << c.path;
        EXPECT_EQ(c.expectedHeader, seen.back().header) << c.path;
        EXPECT_EQ(c.expectedName, seen.back().proposed) << c.path;
    }
}

// The engine is killed here, so the test starts one on a profile of its own and leaves the
// fixture's alone.
TEST(DownloadsOfADeadEngine, ARunningDownloadEndsInterruptedWhenItsEngineDies) {
    HttpServer server;
    Route route{std::string(400000, 'r'), "application/octet-stream",
                "Content-Disposition: attachment; filename=\"running.bin\"\r\n"};
    // The server stops after 5000 of 400000 bytes, so the download cannot finish before the engine
    // is killed.
    route.holdAfter = 5000;
    server.Add("/running.bin", route);
    // Must be set before the environment is created, because the browser takes its arguments when
    // it starts. The rule sends every .test name to this machine.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
                            L"--host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    TempFolder profile;
    TempFolder target;
    const std::wstring path = target.Path() + L"\\running.bin";
    Download download;
    {
        // The view and environment live in this inner block, while download and both folders are
        // declared outside it and so outlive the handlers that refer to them.
        auto environment = CreateEnvironmentOn(profile.Path());
        ASSERT_TRUE(environment);
        auto view = CreateView(environment.Get());
        ASSERT_TRUE(view);
        HandleDownloads(view->webView.Get(), path, download);
        ASSERT_HRESULT_SUCCEEDED(
            view->webView->Navigate(server.Url("dl.test", "/running.bin").c_str()));
        ASSERT_TRUE(PumpUntil([&] { return download.operation != nullptr; }));
        EXPECT_TRUE(download.changes.empty()) << "the server still holds the download";

        ASSERT_TRUE(KillBrowserOn(profile.Path()));
        // The browser is gone and can report nothing more, so this change has to be raised on the
        // host's side.
        ASSERT_TRUE(PumpUntil([&] { return !download.changes.empty(); }, 20000));
        EXPECT_EQ(std::vector{COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED}, download.changes);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
    }
    // The variable belongs to the whole process; a null value removes it, so engines started by
    // later tests do not inherit the rule.
    SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
}


TEST_F(Downloads, TwentyLinksWithTheDownloadAttributeClickedAtOnceAllStartAndCancelledOnesNone) {
    // The engine alone takes ten a second from a document and drops the rest.
    std::vector<std::wstring> names;
    TempFolder target;
    ComPtr<ICoreWebView2_4> webView4;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView4)));
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                LPWSTR text = nullptr;
                args->get_ResultFilePath(&text);
                std::wstring proposed = TakeString(text);
                // The proposed name identifies the link, as each route's header carries its own;
                // the file itself is saved under a number.
                names.push_back(proposed.substr(proposed.find_last_of(L'\\') + 1));
                const std::wstring path =
                    target.Path() + L"\\" + std::to_wstring(names.size()) + L".bin";
                return args->put_ResultFilePath(path.c_str());
            })
            .Get(),
        nullptr);
    std::string links;
    for (int i = 0; i < 24; ++i) {
        // Every sixth link gets a "no" name: 5, 11, 17 and 23. That leaves 20 of the 24 to be
        // downloaded.
        const std::string name = (i % 6 == 5 ? "no" : "many") + std::to_string(i);
        server->Add("/" + name, Route{"body", "application/octet-stream",
                                      "Content-Disposition: attachment; filename=\"" + name +
                                          ".bin\"\r\n"});
        links += "<a href='/" + name + "' download>" + name + "</a> ";
    }
    server->Add("/last", Route{"body", "application/octet-stream",
                               "Content-Disposition: attachment; filename=\"last.bin\"\r\n"});
    // The page cancels the clicks on its "no" links in a listener of its window, which runs
    // after the runtime's own.
    server->Add("/many",
                links + "<a id=last href='/last' download>last</a><script>addEventListener("
                        "'click', e => { if (e.target.textContent.startsWith('no')) "
                        "e.preventDefault(); });</script>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/many")));
    // One script clicks all 24 links in a single turn, which puts the 20 wanted starts well above
    // ten a second.
    Evaluate(webView, L"document.querySelectorAll('a:not(#last)').forEach(a => a.click()), 1");
    // The count does not look at the names: a cancelled link that started anyway would be counted
    // here and shows up in the comparison at the end.
    ASSERT_TRUE(PumpUntil([&] { return names.size() >= 20; }, 20000)) << names.size();
    // Held starts go in their order: once the last link's download starts, none is left.
    Evaluate(webView, L"document.getElementById('last').click(), 1");
    ASSERT_TRUE(PumpUntil([&] { return !names.empty() && names.back() == L"last.bin"; }, 20000));
    // Downloads under way at once may start in any order.
    std::vector<std::wstring> expected;
    for (int i = 0; i < 24; ++i) {
        if (i % 6 != 5)
            expected.push_back(L"many" + std::to_wstring(i) + L".bin");
    }
    // The wait above ended with last.bin at the back, so this removes that marker and leaves the
    // names from the burst.
    names.pop_back();
    // Both lists are sorted as text, so many10 comes before many2; that does no harm, as both
    // follow the same order. A missing, doubled or "no" name makes them differ.
    std::sort(expected.begin(), expected.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(expected, names);
}

} // namespace
} // namespace qbtest
