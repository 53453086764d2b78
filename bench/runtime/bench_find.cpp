// Find in page on a page of 1 MB of text: the word is typed letter by letter as in the find bar,
// each letter a new search, and each timed from its call to the result that carries the count.
#include "bench_engine.h"

namespace bench {

namespace {

constexpr double kFindTimeoutMs = 30000;
constexpr wchar_t kWord[] = L"walrus";

struct Finder {
    Ref<ICoreWebView2_17> view;
    int results = 0;
    UINT32 count = 0;
};

// Milliseconds from the call to its result; negative when none came.
double Timed(Finder& finder, HRESULT (*call)(ICoreWebView2_17*, const wchar_t*),
             const wchar_t* text) {
    const int before = finder.results;
    const double start = NowMs();
    if (FAILED(call(finder.view.p, text)) ||
        !PumpUntil([&] { return finder.results > before; }, kFindTimeoutMs)) {
        return -1;
    }
    return NowMs() - start;
}

HRESULT Start(ICoreWebView2_17* view, const wchar_t* text) {
    return view->StartFind(text);
}
HRESULT Next(ICoreWebView2_17* view, const wchar_t*) {
    return view->FindNext();
}

} // namespace

FindFigures RunFind(const PageServer& server) {
    FindFigures figures;
    Ref<ICoreWebView2Environment> environment = CreateEnvironment(L"qb-bench-find");
    if (!environment.p) {
        figures.note = "environment failed";
        return figures;
    }
    BenchView view;
    Finder finder;
    if (!OpenView(environment.p, L"find", view) ||
        FAILED(view.webView->QueryInterface(IID_ICoreWebView2_17,
                                            reinterpret_cast<void**>(&finder.view.p)))) {
        figures.note = "no view that finds";
    } else if (Load(view, server.Url("/text.html")) < 0) {
        figures.note = "the text page did not load";
    } else {
        Finder* target = &finder;
        auto results = Handler<ICoreWebView2FindResultChangedEventHandler>(
            [target](ICoreWebView2*, ICoreWebView2FindResultChangedEventArgs* args) {
                args->get_MatchCount(&target->count);
                ++target->results;
                return S_OK;
            });
        finder.view->add_FindResultChanged(results.p, nullptr);
        for (int round = 0; round < kFindRounds && figures.note.empty(); ++round) {
            finder.view->StopFind();
            std::wstring typed;
            for (const wchar_t* letter = kWord; *letter; ++letter) {
                typed += *letter;
                double ms = Timed(finder, Start, typed.c_str());
                if (ms < 0) {
                    figures.note = "no result in round " + std::to_string(round + 1);
                    break;
                }
                if (typed.size() == 1) {
                    figures.firstLetterMs.push_back(ms);
                    figures.firstLetterCount = finder.count;
                } else if (!letter[1]) {
                    figures.wordMs.push_back(ms);
                    figures.wordCount = finder.count;
                }
            }
            if (figures.note.empty()) {
                double ms = Timed(finder, Next, nullptr);
                if (ms >= 0) {
                    figures.nextMs.push_back(ms);
                }
            }
        }
    }
    Close(view);
    environment.Reset(); // the last reference ends its Chromium
    PumpFor(1000);
    return figures;
}

} // namespace bench
