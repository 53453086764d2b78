// The filter engine on the real EasyList and EasyPrivacy: how long loading takes (reading the
// lists' text, and reusing their compact form as every later start does), what the engine
// holds, and the decision per request over the corpus make_corpus.py writes. Given the
// reference engine's decisions and median, it prints how often the two agree, the
// disagreements by kind and the ratio of the medians.
//
// easylist_bench.exe CORPUS [REFERENCE_DECISIONS REFERENCE_MEDIAN_NS]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/filter_lists.h"
#include "content/filter_page_script.h"
#include "store/data_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never steps backwards, so a change of the system time cannot distort a measured
// duration.
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Returns the working set, the memory now resident, which main prints as its growth while loading.
// It moves with whatever else the process touches, unlike the engine's own count printed beside
// it.
size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.WorkingSetSize;
}

struct Record {
    std::string url, kind, page;
};

// A line with fewer than two tabs is dropped, so an index into the result counts kept records, not
// lines of the file. A file that cannot be opened gives an empty corpus.
std::vector<Record> ReadCorpus(const char* path) {
    std::vector<Record> records;
    // Binary mode does not translate line ends: the corpus needs bare newlines, or a carriage
    // return would end up in the page.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Without a tab, a + 1 wraps to 0 and the second search fails too, so the check below
        // catches both cases.
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        records.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return records;
}

// Sorts its own copy, so the caller's order survives. The index is q times the count, rounded
// down: 5 values at 0.5 give index 2, the middle one, and 20 values give index 10, the upper of
// the two middle ones. The clamp keeps q = 1 inside the vector.
double Percentile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(q * values.size()))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: easylist_bench CORPUS [REFERENCE_DECISIONS REFERENCE_MEDIAN_NS]\n");
        return 2;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs apart, so the first load below finds no compact form left by an
    // earlier run.
    const std::wstring folder =
        std::wstring(temp) + L"qb-easylist-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    // First start: the lists' text. Every later one: the compact form, five times for a median.
    const size_t before = PrivateBytes();
    auto start = Clock::now();
    // This engine answers every later measurement, so it lives until main ends. The engines loaded
    // in the loop below serve only for timing.
    std::unique_ptr<FilterEngine> engine(LoadFilterEngine(folder).engine);
    const double parseMs = MsSince(start);
    const size_t heldBytes = PrivateBytes() - std::min(PrivateBytes(), before);
    std::vector<double> cachedMs;
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        LoadedFilters again = LoadFilterEngine(folder);
        // The time is taken before the engine is deleted, so freeing it is not part of the figure.
        // A load that missed the compact form only prints a warning; its time still enters the
        // median.
        cachedMs.push_back(MsSince(start));
        if (!again.fromCache)
            std::printf("warning: the compact form was not reused\n");
        delete again.engine;
    }
    // With an error code the removal reports failure instead of throwing, so a leftover folder
    // does not end the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    const FilterCounts& counts = engine->Counts();
    std::printf("easylist rules: %zu blocking, %zu exceptions, %zu element hiding; skipped %zu "
                "regular expressions and %zu of unsupported kinds; %zu without a token\n",
                counts.network, counts.exceptions, counts.hiding, counts.regex, counts.unsupported,
                counts.untokened);
    std::printf("easylist load: %.1f ms from the lists' text, %.1f ms (median of 5) from the "
                "compact form\n",
                parseMs, Percentile(cachedMs, 0.5));
    std::printf("easylist memory: %.1f MB held by the engine (its own count), %.1f MB working set "
                "grown while loading\n",
                engine->MemoryBytes() / 1048576.0, heldBytes / 1048576.0);

    // What a page's start costs on the GUI thread: its sheet and the document-start script.
    std::vector<double> sheetMs;
    size_t sheetBytes = 0, scriptChars = 0;
    // Two page addresses take turns, so consecutive rounds never ask for the same page's sheet.
    for (int i = 0; i < 20; ++i) {
        start = Clock::now();
        const std::string sheet = engine->HidingStyleSheet(i % 2 ? "https://www.example.com/a"
                                                                 : "https://news.example.co.uk/");
        const std::wstring script = ProtectionScript("www.example.com", sheet, L"");
        sheetMs.push_back(MsSince(start));
        sheetBytes = sheet.size();
        scriptChars = script.size();
    }
    std::printf("easylist hiding: a page's sheet of %.0f KB and its script of %.0f K characters "
                "in %.1f ms (median of 20)\n",
                sheetBytes / 1024.0, scriptChars / 1024.0, Percentile(sheetMs, 0.5));

    const std::vector<Record> corpus = ReadCorpus(argv[1]);
    // Holds one char per record, under the same index as the corpus; the comparison with the
    // reference relies on that.
    std::vector<char> decisions(corpus.size());
    std::vector<double> times(corpus.size());
    // A warm-up pass, as the reference gets one.
    for (const Record& r : corpus)
        engine->ShouldBlock({r.url, r.page, RequestKindByName(r.kind)});
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    size_t blocked = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const Record& r = corpus[i];
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        // Looking up the kind by name lies between the two clock readings, so its cost is part of
        // each decision's time.
        const bool block = engine->ShouldBlock({r.url, r.page, RequestKindByName(r.kind)});
        QueryPerformanceCounter(&t1);
        // Converts ticks to nanoseconds. With a clock of 10 MHz one tick is 100 ns, so a
        // difference of 3 ticks gives 300 ns and nothing finer can be seen in a single reading.
        times[i] = (t1.QuadPart - t0.QuadPart) * 1e9 / frequency.QuadPart;
        decisions[i] = block;
        blocked += block;
    }
    const double median = Percentile(times, 0.5);
    // What reading the clock twice costs here, which every figure above includes.
    std::vector<double> overhead(10000);
    // The same pair of readings with nothing between them. The result is printed for the reader
    // and not subtracted from the decision times.
    for (double& o : overhead) {
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        QueryPerformanceCounter(&t1);
        o = (t1.QuadPart - t0.QuadPart) * 1e9 / frequency.QuadPart;
    }
    std::printf("easylist timer: reading the clock around a decision costs %.0f ns (median), "
                "included in the figures\n",
                Percentile(overhead, 0.5));
    std::printf("easylist corpus: %zu requests, %zu blocked\n", corpus.size(), blocked);
    std::printf("easylist decision: median %.0f ns, p99 %.0f ns (ours)\n", median,
                Percentile(times, 0.99));

    // Negative means not measured and makes the summary print n/a; real values are zero or more.
    double agreement = -1, ratio = -1;
    // The comparison needs both the decisions and the median; with only one of them it is skipped.
    if (argc >= 4) {
        std::ifstream in(argv[2]);
        std::string line;
        size_t same = 0, compared = 0;
        std::map<std::string, size_t> oursOnly, referenceOnly;
        std::vector<std::string> examples;
        // Decisions pair with records by position, so the reference file needs one line for each
        // record ReadCorpus kept. The loop ends with the shorter of the two, and compared counts
        // only the lines read.
        for (size_t i = 0; i < corpus.size() && std::getline(in, line); ++i, ++compared) {
            // Only a line that is exactly 1 counts as blocked; anything else counts as allowed.
            const bool theirs = line == "1";
            if (theirs == static_cast<bool>(decisions[i])) {
                ++same;
                continue;
            }
            // Picks the map by which side blocked, and a kind seen for the first time starts at
            // zero.
            ++(decisions[i] ? oursOnly : referenceOnly)[corpus[i].kind];
            // The maps count every disagreement, while only the first 12 are kept as examples.
            if (examples.size() < 12)
                examples.push_back(std::string(decisions[i] ? "blocked by ours only: "
                                                            : "blocked by the reference only: ") +
                                   corpus[i].url + " (" + corpus[i].kind + ") on " +
                                   corpus[i].page);
        }
        // A percentage: 950 alike of 1000 gives 95. If no line could be read it is 0, not n/a.
        agreement = compared ? 100.0 * same / compared : 0;
        std::printf("easylist agreement: %zu of %zu decided alike\n", same, compared);
        for (const auto& [kind, n] : oursOnly)
            std::printf("  disagreement: %zu %s requests blocked by ours only\n", n, kind.c_str());
        for (const auto& [kind, n] : referenceOnly)
            std::printf("  disagreement: %zu %s requests blocked by the reference only\n", n,
                        kind.c_str());
        for (const std::string& e : examples)
            std::printf("  e.g. %s\n", e.c_str());
        // Text that is not a number reads as 0, which leaves the ratio at n/a and avoids dividing
        // by zero.
        const double referenceMedian = std::atof(argv[3]);
        if (referenceMedian > 0) {
            // Below 1 the engine here is the faster one: 300 ns against 1200 ns gives 0.25.
            ratio = median / referenceMedian;
            std::printf("easylist decision: median %.0f ns (reference), ours / reference %.3f\n",
                        referenceMedian, ratio);
        }
    }
    if (agreement >= 0)
        std::printf("summary easylist_agreement %.3f\n", agreement);
    else
        std::printf("summary easylist_agreement n/a\n");
    std::printf("summary easylist_ns %.0f\n", median);
    if (ratio >= 0)
        std::printf("summary easylist_vs_reference %.3f\n", ratio);
    else
        std::printf("summary easylist_vs_reference n/a\n");
    // The load figure in the summary is the median from the compact form, not the first load from
    // text.
    std::printf("summary easylist_load_ms %.1f\n", Percentile(cachedMs, 0.5));
    return 0;
}
