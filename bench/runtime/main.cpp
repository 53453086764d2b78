// Runs both halves one after the other and prints their figures side by side. It measures
// and prints; it never judges.
#include "bench_common.h"

#include <objbase.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// A negative value stands for no figure, as in a fresh Compared; a measured 0 still prints, as
// "0.0 ms".
std::string Cell(double value, const char* unit) {
    if (value < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, unit);
    return text;
}

// Names are padded to 44 characters and the other columns right-aligned; a longer text is not cut
// but pushes the rest of its line along. Tables with only a median and a range use the direct and
// runtime columns for them and leave the ratio empty.
void Row(const char* name, const std::string& direct, const std::string& runtime,
         const std::string& ratio = "") {
    std::printf("%-44s %16s %16s %8s\n", name, direct.c_str(), runtime.c_str(), ratio.c_str());
}

// The runtime's figure divided by the direct one, as the summary lines give it.
std::string Ratio(double runtime, double direct) {
    // Zero counts as missing here, unlike in Cell, which also keeps the division defined: 30 over
    // 20 gives "1.50", 30 over 0 gives "n/a".
    if (runtime <= 0 || direct <= 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", runtime / direct);
    return text;
}

std::string Range(const std::vector<double>& values) {
    if (values.empty())
        return "n/a";
    double low = values[0], high = values[0];
    for (double v : values) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    char text[48];
    std::snprintf(text, sizeof(text), "%.0f-%.0f ms", low, high);
    return text;
}

// A protocol answer of an unexpected shape ends that half, not the run.
bench::Figures Guarded(bench::Figures (*run)(const bench::PageServer&, int),
                       const bench::PageServer& server, int round) {
    try {
        return run(server, round);
    } catch (const std::exception& e) {
        // Nothing the half had measured before the exception is kept: the round gets a fresh
        // Figures carrying only the reason, which CompareWithDirect prints below the table.
        bench::Figures failed;
        failed.note = std::string("stopped: ") + e.what();
        return failed;
    }
}

struct Round {
    bench::Figures direct, runtime;
};

// The median over the rounds of one figure of each half, and of the rounds' own ratios: a
// ratio is taken within a round, where both halves met the same machine.
struct Compared {
    double direct = -1, runtime = -1;
    // Holds an entry only for rounds in which both halves have a figure, so an index here is not a
    // round number.
    std::vector<double> ratios;
    std::string ratio = "n/a";
};

// figure picks one number out of a half's Figures. The ratio column need not equal the quotient of
// the two columns beside it: with 10, 20 and 40 for direct and 40, 30 and 50 for the runtime the
// medians are 20 and 40, but the rounds' ratios are 4, 1.5 and 1.25, so "1.50" is shown.
Compared Compare(const std::vector<Round>& rounds, double (*figure)(const bench::Figures&)) {
    Compared compared;
    std::vector<double> direct, runtime;
    for (const Round& round : rounds) {
        const double d = figure(round.direct), r = figure(round.runtime);
        // Each half is filtered by itself: a round where one half has no figure still counts
        // towards the other's median, and only its ratio is lost.
        if (d > 0)
            direct.push_back(d);
        if (r > 0)
            runtime.push_back(r);
        if (d > 0 && r > 0)
            compared.ratios.push_back(r / d);
    }
    compared.direct = bench::Median(direct);
    compared.runtime = bench::Median(runtime);
    if (!compared.ratios.empty())
        compared.ratio = Ratio(bench::Median(compared.ratios), 1.0);
    return compared;
}

// Lists the ratios in round order, as in "1.02 0.98 1.10"; a round without one is left out, not
// marked.
std::string Ratios(const Compared& compared) {
    std::string text;
    for (double ratio : compared.ratios) {
        if (!text.empty())
            text += ' ';
        text += Ratio(ratio, 1.0);
    }
    return text.empty() ? "n/a" : text;
}

// Joins one list of samples over all rounds for one half, samples being a pointer to the member to
// read. The ranges in the comparison table come from here, so they span single samples, while the
// medians above them are medians of the rounds' values.
std::vector<double> Pooled(const std::vector<Round>& rounds,
                           std::vector<double> bench::Figures::*samples, bool direct) {
    std::vector<double> all;
    for (const Round& round : rounds) {
        const auto& own = (direct ? round.direct : round.runtime).*samples;
        all.insert(all.end(), own.begin(), own.end());
    }
    return all;
}

// Takes all measurements first and works out the table afterwards, so only short progress lines
// appear between the runs. roundCount must be positive, which main sees to; a negative one would
// turn into a huge vector size.
void CompareWithDirect(const bench::PageServer& server, int roundCount) {
    std::printf("runtime benchmark: view %dx%d, %d s of animation, %d input rounds; %d rounds "
                "of both halves, taken in turns\n",
                bench::kViewWidth, bench::kViewHeight, bench::kAnimationSeconds,
                bench::kInputRounds, roundCount);
    std::fflush(stdout);
    std::vector<Round> rounds(roundCount);
    for (int i = 0; i < roundCount; ++i) {
        // Which half goes first alternates, so that a machine growing busier or quieter weighs
        // on both alike.
        Round& round = rounds[i];
        // The two values are always opposites, so both halves run once a round: direct then
        // runtime for i = 0, runtime then direct for i = 1.
        for (bool directNow : {i % 2 == 0, i % 2 != 0}) {
            std::printf("round %d: %s...\n", i + 1, directNow ? "direct Chromium" : "runtime");
            std::fflush(stdout);
            if (directNow)
                round.direct = Guarded(bench::RunDirect, server, i);
            else
                round.runtime = Guarded(bench::RunRuntime, server, i);
        }
    }

    const Compared start = Compare(rounds, [](const bench::Figures& f) { return f.startMs; });
    // Each round's samples shrink to their median before Compare takes the median over the rounds,
    // so a round with more samples weighs no more than the others.
    const Compared navigate =
        Compare(rounds, [](const bench::Figures& f) { return bench::Median(f.navigateMs); });
    // More frames are better, so here a ratio above 1 speaks for the runtime, while for the times
    // it speaks against it.
    const Compared fps = Compare(rounds, [](const bench::Figures& f) { return f.fps; });
    const Compared cpu = Compare(rounds, [](const bench::Figures& f) { return f.cpuPerFrameMs; });
    const Compared input =
        Compare(rounds, [](const bench::Figures& f) { return bench::Median(f.inputMs); });
    using Samples = std::vector<double> bench::Figures::*;
    const Samples navigateMs = &bench::Figures::navigateMs, inputMs = &bench::Figures::inputMs;

    std::printf("\nmedians of the rounds; ratios are the median of the rounds' own\n");
    Row("", "direct Chromium", "runtime", "ratio");
    Row("environment call -> completed", Cell(start.direct, "ms"), Cell(start.runtime, "ms"),
        start.ratio);
    Row("Navigate -> first painted frame, median", Cell(navigate.direct, "ms"),
        Cell(navigate.runtime, "ms"), navigate.ratio);
    Row("Navigate -> first painted frame, range", Range(Pooled(rounds, navigateMs, true)),
        Range(Pooled(rounds, navigateMs, false)));
    Row("CSS animation", Cell(fps.direct, "fps"), Cell(fps.runtime, "fps"), fps.ratio);
    Row("  processor time of this process, per frame", Cell(cpu.direct, "ms"),
        Cell(cpu.runtime, "ms"), cpu.ratio);
    Row("input -> frame latency, median", Cell(input.direct, "ms"), Cell(input.runtime, "ms"),
        input.ratio);
    Row("input -> frame latency, range", Range(Pooled(rounds, inputMs, true)),
        Range(Pooled(rounds, inputMs, false)));
    std::printf("(direct: Chromium launched and driven over DevTools by this program, a frame "
                "counts when decoded;\n runtime: WebView2Loader.dll through its interfaces, a "
                "frame counts when the view has painted it)\n");
    std::printf("ratios by round: navigate %s; animation %s; input %s\n", Ratios(navigate).c_str(),
                Ratios(fps).c_str(), Ratios(input).c_str());
    for (size_t i = 0; i < rounds.size(); ++i) {
        if (!rounds[i].direct.note.empty())
            std::printf("round %zu, direct: %s\n", i + 1, rounds[i].direct.note.c_str());
        if (!rounds[i].runtime.note.empty())
            std::printf("round %zu, runtime: %s\n", i + 1, rounds[i].runtime.note.c_str());
    }
    // The runtime's own figure: Chromium alone has no window to resize.
    const std::vector<double> resizeMs = Pooled(rounds, &bench::Figures::resizeMs, false);
    const double resize = bench::Median(resizeMs);
    std::printf("\nresize -> first frame at the new size (runtime, %d resizes a round)\n",
                bench::kResizeRounds);
    Row("", "median", "range");
    Row("resize -> first frame at the new size", Cell(resize, "ms"), Range(resizeMs));
    // The summary line carries a bare number, so it cannot go through Cell, which adds the unit; a
    // negative median again stands for no figure.
    if (resize < 0)
        std::printf("summary resize_frame_ms n/a\n");
    else
        std::printf("summary resize_frame_ms %.1f\n", resize);
    std::printf("summary navigate_frame %s\n", navigate.ratio.c_str());
    std::printf("summary input_latency %s\n", input.ratio.c_str());
    std::printf("summary animation_fps %s\n", fps.ratio.c_str());
}

void CompareInterception(const bench::PageServer& server) {
    std::printf("\nrequest interception...\n");
    std::fflush(stdout);
    bench::InterceptionFigures interception = bench::RunInterception(server);
    double plain = bench::Median(interception.plainMs);
    double filtered = bench::Median(interception.filteredMs);
    double unmatched = bench::Median(interception.unmatchedMs);
    Row("", "median", "range");
    Row("load, 200 sub-resources, no filter", Cell(plain, "ms"), Range(interception.plainMs));
    Row("load, 200 sub-resources, \"*\" filter", Cell(filtered, "ms"),
        Range(interception.filteredMs));
    Row("load, 200 sub-resources, unmatched filter", Cell(unmatched, "ms"),
        Range(interception.unmatchedMs));
    const std::string ratio = Ratio(filtered, plain);
    Row("ratio (with filter / without)", ratio, "");
    // Where it goes: Chromium intercepting the page's requests at all, and then pausing each
    // one until the handler's answer comes.
    const std::string intercepting = Ratio(unmatched, plain);
    // The two parts multiply to the whole: medians of 100 ms plain, 150 ms unmatched and 300 ms
    // filtered give 1.50 and 2.00 here, and 3.00 for the load.
    const std::string pausing = Ratio(filtered, unmatched);
    Row("  intercepting, nothing paused / no filter", intercepting, "");
    Row("  every request paused / nothing paused", pausing, "");
    if (!interception.note.empty())
        std::printf("interception: %s\n", interception.note.c_str());
    std::printf("summary interception_unpaused %s\n", intercepting.c_str());
    std::printf("summary interception_pauses %s\n", pausing.c_str());
    std::printf("summary interception_load %s\n", ratio.c_str());
}

// The two halves in turns, each first every other round; the ratio is the median of the
// rounds' own.
void CompareScroll(const bench::PageServer& server) {
    std::printf("\nscrolling a long page, the wheel at %d notches a second for %d s, %d rounds "
                "of both halves...\n",
                bench::kWheelNotchesPerSecond, bench::kScrollSeconds, bench::kScrollRounds);
    std::fflush(stdout);
    // Each list gains one entry a round whichever half goes first, so the same index in both is
    // the same round.
    std::vector<bench::ScrollFigures> direct, runtime;
    for (int i = 0; i < bench::kScrollRounds; ++i) {
        for (bool directNow : {i % 2 == 0, i % 2 != 0}) {
            if (directNow)
                direct.push_back(bench::RunScrollDirect(server, i));
            else
                runtime.push_back(bench::RunScrollRuntime(server, i));
        }
    }
    std::vector<double> ratios, directFps, runtimeFps, directGap, runtimeGap, directLongest,
        runtimeLongest;
    for (int i = 0; i < bench::kScrollRounds; ++i) {
        const bench::ScrollFigures &d = direct[i], &r = runtime[i];
        std::printf("round %d: direct %.1f fps (gaps median %.0f ms, longest %.0f ms), runtime "
                    "%.1f fps (gaps median %.0f ms, longest %.0f ms)%s%s%s%s\n",
                    i + 1, d.fps, d.medianGapMs, d.longestGapMs, r.fps, r.medianGapMs,
                    r.longestGapMs, d.note.empty() ? "" : "; direct: ", d.note.c_str(),
                    r.note.empty() ? "" : "; runtime: ", r.note.c_str());
        // A half without a positive frame rate leaves its gaps out too, which keeps them from
        // entering the medians as real pauses.
        if (d.fps > 0) {
            directFps.push_back(d.fps);
            directGap.push_back(d.medianGapMs);
            directLongest.push_back(d.longestGapMs);
        }
        if (r.fps > 0) {
            runtimeFps.push_back(r.fps);
            runtimeGap.push_back(r.medianGapMs);
            runtimeLongest.push_back(r.longestGapMs);
        }
        // Unlike above, a runtime rate of 0 counts, so a stalled round pulls the median down:
        // ratios of 0, 0.90 and 1.00 give 0.90. A negative rate gives no ratio, and the direct
        // rate must be above 0 to divide by.
        if (d.fps > 0 && r.fps >= 0)
            ratios.push_back(r.fps / d.fps);
    }
    Row("", "direct Chromium", "runtime", "ratio");
    Row("painted frames a second while scrolling", Cell(bench::Median(directFps), "fps"),
        Cell(bench::Median(runtimeFps), "fps"),
        ratios.empty() ? "n/a" : Ratio(bench::Median(ratios), 1.0));
    Row("  between frames, median", Cell(bench::Median(directGap), "ms"),
        Cell(bench::Median(runtimeGap), "ms"));
    Row("  between frames, longest", Cell(bench::Median(directLongest), "ms"),
        Cell(bench::Median(runtimeLongest), "ms"));
    std::printf("summary scroll_fps %s\n",
                ratios.empty() ? "n/a" : Ratio(bench::Median(ratios), 1.0).c_str());
}

void MeasureFind(const bench::PageServer& server) {
    std::printf("\nfind in page, %d KB of text...\n", bench::kFindPageBytes / 1024);
    std::fflush(stdout);
    bench::FindFigures find = bench::RunFind(server);
    Row("", "median", "range");
    // Keystroke: from the call a letter typed in the find bar makes to the count it brings.
    const std::string firstLetter =
        "keystroke -> count, \"w\" (" + std::to_string(find.firstLetterCount) + " found)";
    // The number of matches goes into the label, as a time means little without knowing how many
    // were counted.
    const std::string word =
        "keystroke -> count, \"walrus\" (" + std::to_string(find.wordCount) + " found)";
    Row(firstLetter.c_str(), Cell(bench::Median(find.firstLetterMs), "ms"),
        Range(find.firstLetterMs));
    Row(word.c_str(), Cell(bench::Median(find.wordMs), "ms"), Range(find.wordMs));
    Row("next match -> its index, \"walrus\"", Cell(bench::Median(find.nextMs), "ms"),
        Range(find.nextMs));
    if (!find.note.empty())
        std::printf("find: %s\n", find.note.c_str());
    const double median = bench::Median(find.wordMs);
    if (median < 0)
        std::printf("summary find_keystroke_count_ms n/a\n");
    else
        std::printf("summary find_keystroke_count_ms %.1f\n", median);
}

} // namespace

// "find", "scroll" or "interception" as the only argument runs that part alone, and "compare"
// the comparison with Chromium alone (start, navigation, animation, input, resize) alone; a
// number sets how many rounds of that comparison are run (3 by default), after "compare" too.
int main(int argc, char** argv) {
    // A first argument that starts with a digit is a round count, anything else a part's name; a
    // name that is none of the known ones, "-2" included, runs everything with 3 rounds. The cast
    // is needed because isdigit is undefined for negative char values.
    const std::string only = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0]))
                                 ? std::string(argv[1])
                                 : std::string();
    bool interceptionOnly = only == "interception";
    int rounds = argc > 1 && only.empty() ? std::atoi(argv[1]) : 3;
    rounds = rounds > 0 ? rounds : 3;
    // WebView2 requires a single-threaded apartment, and the parts are called on this thread, so
    // this comes before any of them.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bench::PageServer server;
    if (!server.Ok()) {
        std::printf("could not serve the pages on 127.0.0.1\n");
        // Without pages there is nothing to measure. This is the one failing status main returns:
        // a part that gets no figures still ends in 0.
        return 1;
    }
    if (only == "find") {
        MeasureFind(server);
        CoUninitialize();
        return 0;
    }
    if (only == "compare") {
        // Here the count is the second argument: "compare 5" runs five rounds, "compare" and
        // "compare 0" run three.
        const int compareRounds = argc > 2 ? std::atoi(argv[2]) : 3;
        CompareWithDirect(server, compareRounds > 0 ? compareRounds : 3);
        CoUninitialize();
        return 0;
    }
    if (only == "scroll") {
        CompareScroll(server);
        CoUninitialize();
        return 0;
    }
    // Only "interception" gets here without running these; the early returns above have dealt with
    // the other names.
    if (!interceptionOnly) {
        CompareWithDirect(server, rounds);
        CompareScroll(server);
        MeasureFind(server);
    }
    // Its summary is the last line of the benchmarks' output, where a reader looks first.
    CompareInterception(server);
    CoUninitialize();
    return 0;
}
