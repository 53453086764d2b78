// The name a printed or saved page is offered under: from its title, else its address, made safe
// as a download's name is.
#include <gtest/gtest.h>

#include "downloads/page_file_names.h"

namespace {

// The rows pin how a name is built. Runs of white space shrink to one space and the ends are
// trimmed, characters a name may not hold become one underscore each, trailing dots go, and then
// the extension is added. A title that is blank after trimming counts as none, so the host is
// used, in lower case and without its port; an address without a host gives "page".
TEST(PageFileName, TakesTheTitleElseTheHostAndMakesItASafeFileName) {
    // At 300 letters the title is past the limit. The expected name has 196 letters plus the four
    // characters of ".pdf", 200 in all, so the title is cut and the extension stays whole.
    const std::wstring longTitle(300, L'w');
    struct Case {
        const char* why;
        std::wstring title, url, extension, expected;
    } cases[] = {
        {"the title as it stands", L"Harbour report", L"https://a.test/r", L".pdf",
         L"Harbour report.pdf"},
        {"another kind of file", L"Harbour report", L"https://a.test/r", L".mhtml",
         L"Harbour report.mhtml"},
        {"white space run together", L"  Two\r\n\tlines  ", L"https://a.test/", L".pdf",
         L"Two lines.pdf"},
        {"characters no name may hold", L"Q3: in/out? \"final\"", L"", L".pdf",
         L"Q3_ in_out_ _final_.pdf"},
        {"dots before the extension", L"Notes...", L"", L".pdf", L"Notes.pdf"},
        {"a title that looks like a file keeps it", L"data.csv", L"", L".pdf", L"data.csv.pdf"},
        {"a device name", L"CON", L"", L".pdf", L"CON_.pdf"},
        {"a device name with spaces", L"nul ", L"", L".pdf", L"nul_.pdf"},
        {"text that reverses what follows", L"photo\u202Egpj", L"", L".pdf", L"photo_gpj.pdf"},
        {"no title: the host", L"", L"https://News.Test:8080/a/b?c", L".pdf", L"news.test.pdf"},
        {"a blank title: the host", L" \t ", L"http://a.test/", L".pdf", L"a.test.pdf"},
        {"no title, no host", L"", L"data:text/html,<p>x", L".pdf", L"page.pdf"},
        {"no title, no address", L"", L"", L".html", L"page.html"},
        {"a long title keeps its extension", longTitle, L"", L".pdf",
         std::wstring(196, L'w') + L".pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(PageFileName(c.title, c.url, c.extension), c.expected);
    }
}

} // namespace
