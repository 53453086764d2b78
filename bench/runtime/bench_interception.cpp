// What request interception costs a page load: the page of many sub-resources loads in turns in
// views of one environment, one with a "*" resource filter whose handler lets every request
// through, as the browser's blocker does for pages it does not block, one without filters, and
// one with a filter that names none of the page's requests (where that cost goes). A load
// counts from Navigate to NavigationCompleted.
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
    BenchView unmatched;
    int passed = 0;
    int unmatchedSeen = 0;
    if (!OpenView(environment.p, L"without filter", plain) ||
        !OpenView(environment.p, L"with filter", filtered) ||
        !OpenView(environment.p, L"with a filter matching nothing", unmatched)) {
        figures.note = "no controller";
    } else {
        // Chromium intercepts this view's requests but pauses none: its handler only counts
        // the calls that should never come.
        unmatched.webView->AddWebResourceRequestedFilter(L"http://unmatched.invalid/*",
                                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        auto unmatchedHandler = Handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*) {
                ++unmatchedSeen;
                return S_OK;
            });
        unmatched.webView->add_WebResourceRequested(unmatchedHandler.p, nullptr);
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
        Load(unmatched, page + "?warm");
        BenchView* views[] = {&plain, &filtered, &unmatched};
        std::vector<double>* loads[] = {&figures.plainMs, &figures.filteredMs,
                                        &figures.unmatchedMs};
        for (int round = 0; round < kInterceptionRounds && figures.note.empty(); ++round) {
            std::string url = page + "?round=" + std::to_string(round);
            // Taken in turns, each first in its share of the rounds: a drift of the machine's
            // load falls on all alike.
            double ms[3] = {-1, -1, -1};
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (round + turn) % 3;
                ms[which] = Load(*views[which], url);
            }
            if (ms[0] < 0 || ms[1] < 0 || ms[2] < 0) {
                figures.note = "a load did not complete in round " + std::to_string(round + 1);
                break;
            }
            for (int which = 0; which < 3; ++which) {
                loads[which]->push_back(ms[which]);
            }
        }
        if (figures.note.empty() && passed < kSubresources) {
            figures.note = "the handler saw only " + std::to_string(passed) + " requests";
        }
        if (figures.note.empty() && unmatchedSeen > 0) {
            figures.note =
                "the filter matching nothing saw " + std::to_string(unmatchedSeen) + " requests";
        }
    }
    Close(plain);
    Close(filtered);
    Close(unmatched);
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    return figures;
}

} // namespace bench
