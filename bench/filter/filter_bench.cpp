// Measures the request filter's decision per request, over a fixed corpus of request urls as a
// page load sends them (mostly ordinary hosts, a share of listed ad and tracker hosts, and
// look-alikes of listed hosts), beside the plain walk over the lists, in one run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "content/domain_lists.h"
#include "content/request_filter.h"

namespace {

constexpr int kCorpusSize = 12000;
constexpr int kRounds = 9;

// A small fixed generator: the corpus is the same on every run.
struct Random {
    std::uint32_t state = 20240611u;
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        // The multiplier and the increment are both odd, so the lowest bit of the state merely
        // alternates. Dropping eight bits keeps the % 2 and % 8 draws below from following such
        // short cycles, and leaves a result of 0 to 2^24 - 1.
        return state >> 8;
    }
    // N is deduced from the array itself, so the index stays in range when entries are added or
    // removed.
    template <class T, size_t N> const T& Pick(const T (&items)[N]) { return items[Next() % N]; }
};

const wchar_t* const kOrdinaryHosts[] = {
    L"www.example.com",
    L"cdn.jsdelivr.net",
    L"fonts.gstatic.com",
    L"fonts.googleapis.com",
    L"ajax.googleapis.com",
    L"upload.wikimedia.org",
    L"en.wikipedia.org",
    L"i.ytimg.com",
    L"www.youtube.com",
    L"pbs.twimg.com",
    L"static.xx.fbcdn.net",
    L"www.bbc.co.uk",
    L"ichef.bbci.co.uk",
    L"images.unsplash.com",
    L"cdnjs.cloudflare.com",
    L"unpkg.com",
    L"news.ycombinator.com",
    L"github.githubassets.com",
    L"avatars.githubusercontent.com",
    L"www.nytimes.com",
    L"static01.nyt.com",
    L"assets.adobedtm.example",
    L"img.shop.example:8443",
    L"api.weather.example",
    L"media.news.example",
    L"www.google.com",
    L"accounts.google.com",
    L"apis.google.com",
    L"myapp.firebaseapp.com",
    L"s3.amazonaws.com",
};

// Each prefix carries its own trailing dot, since it is joined to the domain as it stands. The
// empty one gives the bare domain, and the capital in the last one gives a host that is not all
// lower case.
const wchar_t* const kSubdomains[] = {L"",       L"www.",    L"ads.",   L"static.", L"cdn.",
                                      L"pixel.", L"secure.", L"s1.",    L"tags.",   L"c.",
                                      L"eu.",    L"sync.",   L"a.b.c.", L"Ad."};

const wchar_t* const kPaths[] = {
    L"/",
    L"/static/js/app.3f9a1c.js",
    L"/images/photo_1234.jpg?w=640&h=480",
    L"/css/site.min.css?v=20240101",
    L"/api/v2/items?page=3&sort=new",
    L"/tag/js/gpt.js",
    L"/pixel.gif?e=pageview&u=https%3A%2F%2Fnews.example%2F&r=0.8812",
    L"/gtag/js?id=G-ABCDEFGH12",
    L"/fonts/inter-var.woff2",
    L"/beacon?t=1718000000000#frag",
};

const wchar_t* const kPages[] = {
    L"https://www.nytimes.com/2024/06/11/world/story.html",
    L"https://en.wikipedia.org/wiki/Main_Page",
    L"https://www.facebook.com/",
    L"https://news.ycombinator.com/item?id=40000000",
    L"https://www.example.com/",
};

std::wstring Wide(std::string_view text) {
    // Turns each char into one wchar_t without decoding, which is right for ASCII text only.
    return std::wstring(text.begin(), text.end());
}

struct Request {
    std::wstring uri;
    std::wstring page;
};

// The three counters add up to requests.size(). They record how a host was put together, not what
// the filter answered, so they need not equal the blocked counts printed at the end.
struct Corpus {
    std::vector<Request> requests;
    int listed = 0, lookalike = 0, ordinary = 0;
};

Corpus BuildCorpus() {
    Corpus corpus;
    Random random;
    corpus.requests.reserve(kCorpusSize);
    while (static_cast<int>(corpus.requests.size()) < kCorpusSize) {
        const std::wstring scheme = random.Next() % 8 == 0 ? L"http://" : L"https://";
        const std::wstring path = random.Pick(kPaths);
        const std::wstring page = random.Pick(kPages);
        // Gives 0 to 99: below 25 picks a listed domain, 25 to 39 a look-alike and the rest an
        // ordinary host, so about 25, 15 and 60 percent.
        const std::uint32_t kind = random.Next() % 100;
        std::wstring host;
        if (kind < 25) {
            host =
                random.Pick(kSubdomains) + Wide(BlockedDomains[random.Next() % BlockedDomainCount]);
            ++corpus.listed;
        } else if (kind < 40) {
            // The letters of a listed domain without a dot before them, or with more after.
            const std::wstring domain = Wide(BlockedDomains[random.Next() % BlockedDomainCount]);
            // A listed ads.test would become myads.test or ads.test.example. The first tells a
            // match on whole labels from one on the last letters, the second a match at the end of
            // the host from one anywhere in it.
            host = random.Next() % 2 ? L"my" + domain : domain + L".example";
            ++corpus.lookalike;
        } else {
            host = random.Pick(kOrdinaryHosts);
            ++corpus.ordinary;
        }
        corpus.requests.push_back({scheme + host + path, page});
    }
    // Some requests are the document the view shows.
    for (size_t i = 0; i < corpus.requests.size(); i += 97)
        corpus.requests[i].page = corpus.requests[i].uri;
    return corpus;
}

// The best of several rounds, in nanoseconds per decision; blocked counts the answers so the
// work cannot be dropped.
template <class Decide> double Measure(const Corpus& corpus, Decide decide, int& blocked) {
    // Larger than a real timing, so the first round replaces it.
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        int count = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Request& request : corpus.requests)
            count += decide(request) ? 1 : 0;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Overwritten in each round, so the caller gets the count of a single round and not the
        // sum over kRounds.
        blocked = count;
        const double ns = std::chrono::duration<double, std::nano>(elapsed).count();
        // Interruptions only add time to a round, so the smallest figure is the closest to the
        // cost of the work itself. A round of 1,200,000 ns over 12,000 requests gives 100 ns.
        best = std::min(best, ns / static_cast<double>(corpus.requests.size()));
    }
    return best;
}

} // namespace

int main() {
    const Corpus corpus = BuildCorpus();
    const RequestFilter filter(BuiltInFilterLists());

    int disagreements = 0;
    // Compares the two answers request by request, outside the timed part, because equal totals
    // could hide differences that cancel out.
    for (const Request& request : corpus.requests) {
        if (filter.ShouldBlock(request.uri, request.page, true) !=
            filter.ShouldBlockByWalk(request.uri, request.page, true))
            ++disagreements;
    }

    int fastBlocked = 0, walkBlocked = 0;
    const double walk = Measure(
        corpus, [&](const Request& r) { return filter.ShouldBlockByWalk(r.uri, r.page, true); },
        walkBlocked);
    // This times the free function ShouldBlockRequest, whereas the check above and the walk use
    // the local filter object.
    const double fast = Measure(
        corpus, [&](const Request& r) { return ShouldBlockRequest(r.uri, r.page, true); },
        fastBlocked);

    std::printf("\nRequest filter decision over %zu request urls (%d listed, %d look-alike, "
                "%d ordinary; best of %d rounds):\n",
                corpus.requests.size(), corpus.listed, corpus.lookalike, corpus.ordinary, kRounds);
    std::printf("  filter         %8.1f ns per request   (%d blocked)\n", fast, fastBlocked);
    std::printf("  linear walk    %8.1f ns per request   (%d blocked)\n", walk, walkBlocked);
    std::printf("  filter / walk  %8.3f\n", fast / walk);
    if (disagreements)
        std::printf("  WARNING: the two decisions differ on %d requests\n", disagreements);
    std::printf("summary filter_ns %.1f\n", fast);
    std::printf("summary filter_vs_walk %.3f\n", fast / walk);
    // A disagreement also fails the process, so a calling script notices it without reading the
    // output.
    return disagreements ? 1 : 0;
}
