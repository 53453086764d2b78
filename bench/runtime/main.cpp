// Runs both halves one after the other and prints their figures side by side. It measures
// and prints; it never judges.
#include "bench_common.h"

#include <objbase.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

std::string Cell(double value, const char* unit) {
    if (value < 0)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, unit);
    return text;
}

void Row(const char* name, const std::string& direct, const std::string& runtime,
         const std::string& ratio = "") {
    std::printf("%-44s %16s %16s %8s\n", name, direct.c_str(), runtime.c_str(), ratio.c_str());
}

// The runtime's figure divided by the direct one, as the summary lines give it.
std::string Ratio(double runtime, double direct) {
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
bench::Figures Guarded(bench::Figures (*run)(const bench::PageServer&),
                       const bench::PageServer& server) {
    try {
        return run(server);
    } catch (const std::exception& e) {
        bench::Figures failed;
        failed.note = std::string("stopped: ") + e.what();
        return failed;
    }
}

void CompareWithDirect(const bench::PageServer& server) {
    std::printf("runtime benchmark: view %dx%d, %d s of animation, %d input rounds\n",
                bench::kViewWidth, bench::kViewHeight, bench::kAnimationSeconds,
                bench::kInputRounds);
    std::fflush(stdout);
    std::printf("direct Chromium...\n");
    std::fflush(stdout);
    bench::Figures direct = Guarded(bench::RunDirect, server);
    std::printf("runtime...\n");
    std::fflush(stdout);
    bench::Figures runtime = Guarded(bench::RunRuntime, server);

    const double directNavigate = bench::Median(direct.navigateMs);
    const double runtimeNavigate = bench::Median(runtime.navigateMs);
    const double directInput = bench::Median(direct.inputMs);
    const double runtimeInput = bench::Median(runtime.inputMs);
    const std::string navigateRatio = Ratio(runtimeNavigate, directNavigate);
    const std::string inputRatio = Ratio(runtimeInput, directInput);
    const std::string fpsRatio = Ratio(runtime.fps, direct.fps);
    Row("", "direct Chromium", "runtime", "ratio");
    Row("environment call -> completed", Cell(direct.startMs, "ms"), Cell(runtime.startMs, "ms"),
        Ratio(runtime.startMs, direct.startMs));
    Row("Navigate -> first painted frame, median", Cell(directNavigate, "ms"),
        Cell(runtimeNavigate, "ms"), navigateRatio);
    Row("Navigate -> first painted frame, range", Range(direct.navigateMs),
        Range(runtime.navigateMs));
    Row("CSS animation", Cell(direct.fps, "fps"), Cell(runtime.fps, "fps"), fpsRatio);
    Row("input -> frame latency, median", Cell(directInput, "ms"), Cell(runtimeInput, "ms"),
        inputRatio);
    Row("input -> frame latency, range", Range(direct.inputMs), Range(runtime.inputMs));
    std::printf("(direct: Chromium launched and driven over DevTools by this program, a frame "
                "counts when decoded;\n runtime: WebView2Loader.dll through its interfaces, a "
                "frame counts when the view has painted it)\n");
    if (!direct.note.empty())
        std::printf("direct: %s\n", direct.note.c_str());
    if (!runtime.note.empty())
        std::printf("runtime: %s\n", runtime.note.c_str());
    std::printf("summary navigate_frame %s\n", navigateRatio.c_str());
    std::printf("summary input_latency %s\n", inputRatio.c_str());
    std::printf("summary animation_fps %s\n", fpsRatio.c_str());
}

void CompareInterception(const bench::PageServer& server) {
    std::printf("\nrequest interception...\n");
    std::fflush(stdout);
    bench::InterceptionFigures interception = bench::RunInterception(server);
    double plain = bench::Median(interception.plainMs);
    double filtered = bench::Median(interception.filteredMs);
    Row("", "median", "range");
    Row("load, 200 sub-resources, no filter", Cell(plain, "ms"), Range(interception.plainMs));
    Row("load, 200 sub-resources, \"*\" filter", Cell(filtered, "ms"),
        Range(interception.filteredMs));
    std::string ratio = "n/a";
    if (plain > 0 && filtered > 0) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.2f", filtered / plain);
        ratio = text;
    }
    Row("ratio (with filter / without)", ratio, "");
    if (!interception.note.empty())
        std::printf("interception: %s\n", interception.note.c_str());
    std::printf("summary interception_load %s\n", ratio.c_str());
}

} // namespace

// "interception" as the only argument runs that part alone.
int main(int argc, char** argv) {
    bool interceptionOnly = argc > 1 && std::string(argv[1]) == "interception";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bench::PageServer server;
    if (!server.Ok()) {
        std::printf("could not serve the pages on 127.0.0.1\n");
        return 1;
    }
    if (!interceptionOnly) {
        CompareWithDirect(server);
    }
    // Its summary is the last line of the benchmarks' output, where a reader looks first.
    CompareInterception(server);
    CoUninitialize();
    return 0;
}
