// The PDF viewer's pure rules: which addresses are the viewer's own, the names a document goes
// by, and a viewer page that a hostile name or address cannot turn into markup.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "pdf/pdf_viewer_rules.h"

namespace {

// Converts each wide character to a char on its own, which keeps the text only while it is ASCII.
// The addresses passed to it here are, and the result goes into failure messages only.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Three outcomes are told apart: a known part, Unknown for the viewer's origin with another path,
// and None for another origin. The host matches in either case and a query or fragment is ignored,
// but the scheme and port have to fit.
TEST(PdfViewerRequests, OnlyTheViewersOwnOriginAndItsKnownPathsAreItsParts) {
    // Thirty-two lower-case hex digits. The form is exact: a 33rd digit, or the same digits in
    // upper case, gives Unknown in the rows below.
    const std::wstring id = L"0123456789abcdef0123456789abcdef";
    const struct {
        std::wstring uri;
        PdfViewerPart part;
    } cases[] = {
        {L"https://pdf.quellisbrowser.invalid/viewer.js", PdfViewerPart::Script},
        {L"https://PDF.QuellisBrowser.invalid/viewer.css?v=2", PdfViewerPart::Style},
        {L"https://pdf.quellisbrowser.invalid/pdf.js#x", PdfViewerPart::Library},
        {L"https://pdf.quellisbrowser.invalid/pdf.worker.js", PdfViewerPart::Worker},
        {L"https://pdf.quellisbrowser.invalid/document/" + id, PdfViewerPart::Document},
        {L"https://pdf.quellisbrowser.invalid/document/" + id + L"?download",
         PdfViewerPart::Document},
        // The origin with a wrong path is still answered, never sent on.
        {L"https://pdf.quellisbrowser.invalid", PdfViewerPart::Unknown},
        {L"https://pdf.quellisbrowser.invalid/", PdfViewerPart::Unknown},
        {L"https://pdf.quellisbrowser.invalid/document/" + id + L"0", PdfViewerPart::Unknown},
        {L"https://pdf.quellisbrowser.invalid/document/0123456789ABCDEF0123456789ABCDEF",
         PdfViewerPart::Unknown},
        {L"https://pdf.quellisbrowser.invalid/document/../viewer.js", PdfViewerPart::Unknown},
        {L"https://pdf.quellisbrowser.invalid/x/viewer.js", PdfViewerPart::Unknown},
        // Other hosts that look alike are not the viewer's.
        {L"https://pdf.quellisbrowser.invalid.example/viewer.js", PdfViewerPart::None},
        {L"https://pdf.quellisbrowser.invalid:444/viewer.js", PdfViewerPart::None},
        {L"http://pdf.quellisbrowser.invalid/viewer.js", PdfViewerPart::None},
        {L"https://example.org/?https://pdf.quellisbrowser.invalid/viewer.js", PdfViewerPart::None},
        {L"", PdfViewerPart::None},
    };
    for (const auto& c : cases) {
        const auto request = ParsePdfViewerRequest(c.uri);
        // The casts make a failure print the two parts as plain numbers.
        EXPECT_EQ(static_cast<int>(c.part), static_cast<int>(request.part)) << Narrow(c.uri);
        if (c.part == PdfViewerPart::Document) {
            EXPECT_EQ(id, request.documentId);
            // Building the address from the id has to give back the start of the address that was
            // parsed. Comparing just that many characters lets the "?download" row share the
            // check.
            EXPECT_EQ(PdfDocumentAddress(id), c.uri.substr(0, PdfDocumentAddress(id).size()));
        }
    }
}

// The file name in the disposition comes first, then the last part of the path without query or
// fragment, then "document". The ending is added only where it is absent, in either case: "get"
// becomes "get.pdf", while "Report.PDF" stays as it is.
TEST(PdfViewerNames, TheServersNameElseTheAddresssEndingInPdf) {
    const struct {
        const wchar_t* disposition;
        const wchar_t* uri;
        const wchar_t* name;
    } cases[] = {
        {L"", L"https://a.test/files/report.pdf", L"report.pdf"},
        {L"", L"https://a.test/files/Report.PDF?x=1#page=2", L"Report.PDF"},
        {L"inline; filename=\"plan 2027.pdf\"", L"https://a.test/get?id=7", L"plan 2027.pdf"},
        {L"inline", L"https://a.test/get", L"get.pdf"},
        {L"", L"https://a.test/", L"document.pdf"},
        {L"inline; filename=\"..\\..\\evil.pdf\"", L"https://a.test/x", L".._.._evil.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.name), PdfFileName(c.disposition, c.uri)) << Narrow(c.uri);
}

TEST(PdfViewerPage, ANameOrAddressStaysTextAndOnlyTheViewersScriptsAreNamed) {
    const std::string page = BuildPdfViewerPage(
        L"https://pdf.quellisbrowser.invalid/document/\"><script>alert(1)</script>",
        L"a\"><img src=x onerror=alert(2)>&'.pdf");
    EXPECT_EQ(std::string::npos, page.find("<script>alert")) << page;
    EXPECT_EQ(std::string::npos, page.find("<img")) << page;
    // Comparing the whole title element shows the five characters with a meaning in markup, the
    // double quote, both angle brackets, the ampersand and the apostrophe, in their escaped form,
    // and that the name is otherwise unchanged.
    EXPECT_NE(std::string::npos, page.find("<title>a&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"
                                           "&amp;&#39;.pdf</title>"))
        << page;
    // The scripts the page loads are the viewer's own, and nothing else is a script.
    std::vector<std::string> sources;
    // The part before src cannot run past a closing bracket, so a match stays within one tag, and
    // the white space before src keeps a longer attribute name that ends in "src" from matching.
    // Group 1 is the address.
    const std::regex script("<script[^>]*\\ssrc=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), script);
         it != std::sregex_iterator(); ++it)
        sources.push_back((*it)[1]);
    // The order counts too: the library is named before the viewer's own script.
    EXPECT_EQ((std::vector<std::string>{"https://pdf.quellisbrowser.invalid/pdf.js",
                                        "https://pdf.quellisbrowser.invalid/viewer.js"}),
              sources);
    // Counts script tags whether or not they have a src. A script written into the page itself
    // would raise this count above the number of sources.
    const std::regex anyScript("<script");
    EXPECT_EQ(sources.size(), static_cast<size_t>(std::distance(
                                  std::sregex_iterator(page.begin(), page.end(), anyScript),
                                  std::sregex_iterator())));
    const std::wstring headers = PdfViewerPageHeaders();
    // The semicolon is part of the search, so the script-src list has to end right after the
    // viewer's origin and cannot hold a second source.
    EXPECT_NE(std::wstring::npos, headers.find(L"script-src https://pdf.quellisbrowser.invalid;"));
    EXPECT_EQ(std::wstring::npos, headers.find(L"unsafe-eval"));
}

} // namespace
