/*
 * Supplies the clocks, the statistics and the local web server that the benchmark's measurements
 * rest on. The page bodies are built once, when a PageServer is constructed, and stay unchanged
 * afterwards, so the threads answering connections read them without a lock. One thread accepts
 * connections and starts another for each; the destructor ends the accepting by closing the
 * listener and then waits for them all. The counting functions turn times taken with NowMs and
 * ProcessCpuMs into figures, so the start values passed to them must come from those same clocks.
 */
#include "bench_common.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdlib>

namespace bench {

// The counter's frequency is fixed while the system runs, so it is queried once, on the first
// call. The result has no meaning of its own; only the difference of two calls does.
double NowMs() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

// Adds kernel and user time over all threads of the process, so it can grow faster than the wall
// clock. Returns 0 if the times cannot be read.
double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    // A FILETIME counts units of 100 ns split over two 32-bit halves. Joined and divided by 10000
    // they give milliseconds: 150000 units are 15 ms.
    auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

// Must be called as the stretch ends, since it reads both clocks itself. 180 frames in 3000 ms
// give 60 fps. With no frames fps is 0 and cpuPerFrameMs keeps its earlier value, which avoids a
// division by zero.
void CountFrames(Figures& figures, int frames, double sinceMs, double cpuSinceMs) {
    figures.fps = frames * 1000.0 / (NowMs() - sinceMs);
    if (frames > 0)
        figures.cpuPerFrameMs = (ProcessCpuMs() - cpuSinceMs) / frames;
}

// Each channel is compared on its own, so two colours that must be told apart need a channel
// differing by well over the tolerance, as red does in the two input colours: 255 against 40.
bool ColourMatches(COLORREF actual, COLORREF expected) {
    // JPEG frames shift colours a little.
    constexpr int kTolerance = 40;
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= kTolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= kTolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= kTolerance;
}

// Sorts a copy, leaving the caller's values in order. An empty list gives -1, the same value the
// figures use for not measured; an even count gives the mean of the two middle values.
double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Needs toMs later than fromMs. With a stretch from 0 to 100 ms and frames at 20 and 50, fps is
// 20, the gaps are 20, 30 and 50, the longest is 50 and the median 30.
void CountScrollFrames(ScrollFigures& figures, std::vector<double> frameTimes, double fromMs,
                       double toMs) {
    std::vector<double> within;
    for (double at : frameTimes) {
        if (at >= fromMs && at <= toMs)
            within.push_back(at);
    }
    // The gaps are differences of neighbours, so the times must be in order; the caller need not
    // sort them.
    std::sort(within.begin(), within.end());
    figures.fps = static_cast<double>(within.size()) * 1000.0 / (toMs - fromMs);
    // The gaps include the wait from the first notch to the first frame and from the last frame
    // to the end: a view that stalls there stalls for the user too.
    std::vector<double> gaps;
    double before = fromMs;
    for (double at : within) {
        gaps.push_back(at - before);
        before = at;
    }
    // This last gap also means the list is never empty, so max_element has something to point at.
    // Without any frame it is the whole stretch.
    gaps.push_back(toMs - before);
    figures.longestGapMs = *std::max_element(gaps.begin(), gaps.end());
    figures.medianGapMs = Median(gaps);
}

namespace {

// A 1x1 transparent GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04"
                       "\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44"
                       "\x01\x00\x3b",
                       43);

std::string CssRgb(COLORREF c) {
    return "rgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c)) + ")";
}

// The keys are paths as they stand in a request line, without a query, because Answer looks them
// up in that form.
std::map<std::string, std::string> Pages() {
    std::map<std::string, std::string> pages;
    pages["/first.html"] = "<!doctype html><title>first</title><body style=\"margin:0;height:100vh;"
                           "background:" +
                           CssRgb(kFirstPageColour) + "\"><h1>First paint</h1></body>";
    pages["/second.html"] = "<!doctype html><title>second</title><body style=\"margin:0;"
                            "height:100vh;background:" +
                            CssRgb(kSecondPageColour) + "\"><h1>Second paint</h1></body>";
    // The layout switches halfway between the two widths, (800 + 1000) / 2 = 900 px, so either
    // view size is 100 px clear of the limit.
    pages["/resize.html"] = "<!doctype html><title>resize</title><style>body{margin:0;"
                            "height:100vh;background:" +
                            CssRgb(kNarrowLayoutColour) + "}@media (min-width:" +
                            std::to_string((kViewWidth + kWideWidth) / 2) +
                            "px){body{background:" + CssRgb(kWideLayoutColour) +
                            "}}</style><h1>Resize</h1>";
    pages["/animation.html"] =
        "<!doctype html><title>animation</title><style>"
        "body{margin:0;height:100vh;background:#fff}"
        "#box{position:absolute;left:300px;top:200px;width:200px;height:200px;"
        "background:linear-gradient(90deg,#f80,#08f);animation:spin 1s linear infinite}"
        "@keyframes spin{from{transform:rotate(0deg)}to{transform:rotate(360deg)}}"
        "</style><body><div id=box></div></body>";
    // Each press toggles the background, so successive presses show B, A, B and so on, and every
    // one changes the picture.
    pages["/input.html"] = "<!doctype html><title>input</title><body style=\"margin:0;height:100vh;"
                           "background:" +
                           CssRgb(kInputColourA) +
                           "\"><script>let on=false;addEventListener('mousedown',()=>{on=!on;"
                           "document.body.style.background=on?'" +
                           CssRgb(kInputColourB) + "':'" + CssRgb(kInputColourA) +
                           "';});</script></body>";
    // A page of many small sub-resources, as a news page has: pictures, scripts and styles.
    std::string many = "<!doctype html><title>many</title><body>";
    // In each run of eight, one is a script, one a style sheet and six are pictures: 25, 25 and
    // 150 of the 200.
    for (int i = 0; i < kSubresources; ++i) {
        std::string name = "/res/" + std::to_string(i);
        if (i % 8 == 0) {
            pages[name + ".js"] = "window.loaded = (window.loaded || 0) + 1;";
            many += "<script src=\"" + name + ".js\"></script>";
        } else if (i % 8 == 1) {
            pages[name + ".css"] = ".c" + std::to_string(i) + "{color:#123}";
            many += "<link rel=stylesheet href=\"" + name + ".css\">";
        } else {
            pages[name + ".gif"] = kGif;
            many += "<img src=\"" + name + ".gif\" width=8 height=8>";
        }
    }
    pages["/many.html"] = many + "</body>";
    // Prose-like text, a walrus in every few hundred words, until the page holds 1 MB.
    static const char* const kWords[] = {"the", "ice",  "floe", "drifts", "north", "under",
                                         "a",   "grey", "sky",  "while",  "seals", "rest"};
    std::string text = "<!doctype html><title>text</title><body><p>";
    for (int i = 0; text.size() < static_cast<size_t>(kFindPageBytes); ++i) {
        // 7 and 12 share no factor, so twelve steps in a row visit all twelve words: i = 1 gives
        // "grey", i = 2 "floe". Word 0 and every 331st after it is "walrus"; "while" in the list
        // makes a lone "w" match far more often.
        text += (i % 331 == 0) ? "walrus" : kWords[(i * 7) % 12];
        // Ends a paragraph after every 97th word, first at i = 96.
        text += (i % 97 == 96) ? "</p><p>" : " ";
    }
    pages["/text.html"] = text + "</p></body>";
    // A long page of prose in coloured sections, as a documentation page is: every step of a
    // scroll changes what the view shows.
    std::string article = "<!doctype html><title>long</title><body style=\"margin:0;"
                          "font:16px/1.5 sans-serif\">";
    for (int section = 0; section < kScrollSections; ++section) {
        // The hue moves 37 degrees per section and wraps at 360, so section index 10 gets 370 -
        // 360 = 10, and neighbours always differ.
        article += "<section style=\"padding:12px 24px;background:hsl(" +
                   std::to_string(section * 37 % 360) + ",60%,85%)\"><h2>Section " +
                   std::to_string(section + 1) + "</h2>";
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            article += "<p>";
            for (int word = 0; word < 60; ++word)
                article += kWords[(section * 5 + paragraph * 3 + word) % 12] + std::string(" ");
            article += "</p>";
        }
        article += "</section>";
    }
    pages["/long.html"] = article + "</body>";
    return pages;
}

// Goes by the path's ending alone; anything else, including a path that was not found, is sent as
// HTML.
const char* ContentTypeOf(const std::string& path) {
    auto endsWith = [&](const char* suffix) {
        std::string s = suffix;
        // The length check comes first because the subtraction would wrap for a path shorter than
        // the suffix.
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".gif"))
        return "image/gif";
    if (endsWith(".js"))
        return "text/javascript";
    if (endsWith(".css"))
        return "text/css";
    return "text/html; charset=utf-8";
}

} // namespace

// Any failure returns early with port_ still 0, so Ok() is false and no thread runs. Callers must
// check Ok() before using Url().
PageServer::PageServer() : pages_(Pages()) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    // The port in the address is 0, so the system picks a free one, and getsockname reads back
    // which. It has to follow bind, which assigns the port.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return;
    }
    // Both members are set before the thread starts, since Serve reads listener_ at once.
    listener_ = listener;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

// The order matters: without closing the listener first, the join would wait on accept, and
// WSACleanup must come after the threads have finished with their sockets. The all-ones value
// marks a listener that was never opened.
PageServer::~PageServer() {
    if (listener_ != ~uintptr_t(0))
        closesocket(static_cast<SOCKET>(listener_)); // ends accept()
    if (thread_.joinable())
        thread_.join();
    WSACleanup();
}

std::string PageServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PageServer::Serve() {
    for (;;) {
        SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET)
            break;
        // Chromium opens connections ahead of its requests; an idle one must not hold up the
        // page being measured.
        answering_.emplace_back([this, client] { Answer(client); });
    }
    // The answering threads use this object's pages, so they are joined before Serve returns and
    // the destructor can go on. Until then finished threads stay in the list.
    for (auto& thread : answering_)
        thread.join();
}

void PageServer::Answer(uintptr_t socket) const {
    auto client = static_cast<SOCKET>(socket);
    // A connection that sends nothing makes recv fail after 5 seconds, so an idle one cannot hold
    // up the destructor for ever.
    DWORD timeoutMs = 5000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof(timeoutMs));
    std::string request;
    char buffer[4096];
    // The blank line ending the headers can be split between two reads, so the whole text is
    // searched each time. The size limit stops a request that never ends its headers.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int got = recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<size_t>(got));
    }
    // The client closed, timed out or went over the limit before its headers were complete: it
    // gets no response.
    if (request.find("\r\n\r\n") == std::string::npos) {
        closesocket(client);
        return;
    }
    std::string path;
    size_t start = request.find(' ');
    if (start != std::string::npos) {
        size_t end = request.find(' ', start + 1);
        // Takes what lies between the first two spaces: "GET /first.html?x=1 HTTP/1.1" gives
        // "/first.html?x=1", and the next step cuts it to "/first.html". Without a second space
        // the rest of the request is taken.
        path = request.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    }
    path = path.substr(0, path.find('?'));
    auto page = pages_.find(path);
    std::string body = page != pages_.end() ? page->second : "not found";
    // no-store makes each visit fetch the page again, so later rounds measure the same work as the
    // first. The length counts bytes, which the picture needs, as it contains zero bytes.
    std::string response =
        std::string(page != pages_.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
        "\r\nContent-Type: " + ContentTypeOf(path) +
        "\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    send(client, response.data(), static_cast<int>(response.size()), 0);
    shutdown(client, SD_SEND);
    closesocket(client);
}

// GetTempPathW ends its result with a backslash, so the name is appended directly. If the folder
// exists already, CreateDirectoryW fails without harm and the old one is used.
std::wstring ProfileFolder(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring path = std::wstring(base) + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

} // namespace bench
