// What request interception costs a page load: the page of many sub-resources loads in turns in
// two views of one environment, the second with a "*" resource filter whose handler lets every
// request through, as the browser's blocker does for pages it does not block. A load counts
// from Navigate to NavigationCompleted.
#include "bench_engine.h"

namespace bench {

InterceptionFigures RunInterception(const PageServer& server) {
    InterceptionFigures figures;
    Ref<ICoreWebView2Environment> environment = CreateEnvironment(L"qb-bench-interception");
    if (!environment.p) {
        figures.note = "environment failed";
        return figures;
    }

    BenchView plain;
    BenchView filtered;
    int passed = 0;
    if (!OpenView(environment.p, L"without filter", plain) ||
        !OpenView(environment.p, L"with filter", filtered)) {
        figures.note = "no controller";
    } else {
        filtered.webView->AddWebResourceRequestedFilter(L"*",
                                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        // Reads the request as the browser's blocker does, and lets it through.
        auto handler = Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                ICoreWebView2WebResourceRequest* request = nullptr;
                if (SUCCEEDED(args->get_Request(&request)) && request) {
                    LPWSTR uri = nullptr;
                    if (SUCCEEDED(request->get_Uri(&uri))) {
                        CoTaskMemFree(uri);
                    }
                    request->Release();
                }
                ++passed;
                return S_OK;
            });
        filtered.webView->add_WebResourceRequested(handler.p, nullptr);

        std::string page = server.Url("/many.html");
        // One load each first: the profile's caches and connections settle.
        Load(plain, page + "?warm");
        Load(filtered, page + "?warm");
        for (int round = 0; round < kInterceptionRounds && figures.note.empty(); ++round) {
            std::string url = page + "?round=" + std::to_string(round);
            // Taken in turns, each first every other round: a drift of the machine's load
            // falls on both alike.
            double a = -1, b = -1;
            if (round % 2 == 0) {
                a = Load(plain, url);
                b = Load(filtered, url);
            } else {
                b = Load(filtered, url);
                a = Load(plain, url);
            }
            if (a < 0 || b < 0) {
                figures.note = "a load did not complete in round " + std::to_string(round + 1);
                break;
            }
            figures.plainMs.push_back(a);
            figures.filteredMs.push_back(b);
        }
        if (figures.note.empty() && passed < kSubresources) {
            figures.note = "the handler saw only " + std::to_string(passed) + " requests";
        }
    }
    Close(plain);
    Close(filtered);
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    return figures;
}

} // namespace bench
