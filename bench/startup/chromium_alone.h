#pragma once
// Chromium alone: launched and driven directly over its DevTools pipe to show the browser's home
// page document at the browser's page size, as fast as it can be asked to. The baseline of the
// browser's start-up.

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct AloneRun {
    double pageMs = -1; // launch until the first decoded frame that shows the page
    std::vector<std::pair<std::string, double>> marks; // the timeline, ms since the launch
    std::string note;
};

// html: the document; width x height: the page area. A fresh profile under profileFolder.
AloneRun RunChromiumAlone(const std::wstring& html, int width, int height,
                          const std::wstring& profileFolder);

// Whether a frame's band where the browser's measurement looks (from 13 to 413 pixels down,
// the screen rows 100 to 500 of the main window) holds more than one colour in 1 % of its pixels.
struct FrameView {
    const unsigned char* bgra;
    int width, height;
};
bool ShowsContent(const FrameView& frame);

} // namespace bench
