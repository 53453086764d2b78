/*
 * Turns addresses into viewer parts, parts into resource ids and content types, and values into
 * the finished page and its headers. Nothing here keeps state: each result depends on the
 * arguments and the constants alone. PdfDocumentAddress writes the path that ParsePdfViewerRequest
 * reads back, so the two must change together. BuildPdfViewerPage and PdfViewerPageHeaders fill
 * their templates through the same helper, Filled.
 */
#include "pdf/pdf_viewer_rules.h"

#include <windows.h>

#include "downloads/download_names.h"
#include "store/markup_text.h"

namespace {

// The first call measures and the second writes. The length is passed explicitly, so no terminator
// is counted: "é" is one wide character and gives two bytes. Empty text returns early because
// WideCharToMultiByte treats a length of 0 as an error.
std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Ignores case, so "A.PDF" passes. The length test also keeps size() - 4 from wrapping round for
// short names.
bool EndsWithPdf(const std::wstring& name) {
    if (name.size() < 4)
        return false;
    std::wstring tail = name.substr(name.size() - 4);
    for (auto& c : tail)
        c = static_cast<wchar_t>(towlower(c));
    return tail == L".pdf";
}

} // namespace

// The caller uses the result as a condition, so 0 must stay free to mean "no resource". Document
// gets 0 as well, since its bytes come from memory.
int PdfViewerResourceId(PdfViewerPart part) {
    switch (part) {
    case PdfViewerPart::Script:
        return 310;
    case PdfViewerPart::Style:
        return 311;
    case PdfViewerPart::Library:
        return 312;
    case PdfViewerPart::Worker:
        return 313;
    default:
        return 0;
    }
}

// These types go out with "nosniff", under which the browser refuses a script or style sheet of
// the wrong type. A new script part therefore needs its own case here, not the plain-text default.
const wchar_t* PdfViewerContentType(PdfViewerPart part) {
    switch (part) {
    case PdfViewerPart::Script:
    case PdfViewerPart::Library:
    case PdfViewerPart::Worker:
        return L"text/javascript; charset=utf-8";
    case PdfViewerPart::Style:
        return L"text/css; charset=utf-8";
    case PdfViewerPart::Document:
        return L"application/pdf";
    default:
        return L"text/plain; charset=utf-8";
    }
}

// None lets the request go on to other handlers, while any other part claims it for the viewer.
// The origin is compared without regard to case, the paths exactly.
PdfViewerRequest ParsePdfViewerRequest(const std::wstring& uri) {
    const std::wstring origin = PdfViewerOrigin;
    PdfViewerRequest request;
    // The origin exactly, then its path: "https://pdf.quellisbrowser.invalid.evil/" or a user
    // part are other hosts.
    if (uri.size() < origin.size() || _wcsnicmp(uri.c_str(), origin.c_str(), origin.size()) != 0)
        return request;
    std::wstring rest = uri.substr(origin.size());
    // The host has to end where the origin does, so a port such as ":8443" is refused too. The
    // bare origin passes and stays Unknown.
    if (!rest.empty() && rest[0] != L'/' && rest[0] != L'?' && rest[0] != L'#')
        return request;
    // Set before the paths are tried, so that one matching none of them is still answered by the
    // viewer.
    request.part = PdfViewerPart::Unknown;
    // "/viewer.js?v=2#top" becomes "/viewer.js"; with neither mark present the whole rest is the
    // path.
    std::wstring path = rest.substr(0, rest.find_first_of(L"?#"));
    if (path == L"/viewer.js")
        request.part = PdfViewerPart::Script;
    else if (path == L"/viewer.css")
        request.part = PdfViewerPart::Style;
    else if (path == L"/pdf.js")
        request.part = PdfViewerPart::Library;
    else if (path == L"/pdf.worker.js")
        request.part = PdfViewerPart::Worker;
    else if (path.rfind(L"/document/", 0) == 0 && IsPdfDocumentId(path.substr(10))) {
        // "/document/" is 10 characters long, so the id starts at index 10. An ill-formed id never
        // gets here and leaves the part Unknown.
        request.part = PdfViewerPart::Document;
        request.documentId = path.substr(10);
    }
    return request;
}

// Does not check the id: one that IsPdfDocumentId rejects gives an address that parses as Unknown.
std::wstring PdfDocumentAddress(const std::wstring& documentId) {
    return std::wstring(PdfViewerOrigin) + L"/document/" + documentId;
}

// Upper-case digits are refused because NewDocumentId writes none and held ids are compared
// exactly.
bool IsPdfDocumentId(const std::wstring& id) {
    if (id.size() != 32)
        return false;
    for (wchar_t c : id)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    return true;
}

std::wstring PdfFileName(const std::wstring& contentDisposition, const std::wstring& uri) {
    std::wstring name = DownloadFileName(contentDisposition, uri);
    // An address ending in "/" names no file: "download" would be no name for a document.
    if (name == L"download")
        name = L"document";
    // Runs after the swap above, so "download" ends as "document.pdf". "Report.PDF" stays as it
    // is, and "get.php" becomes "get.php.pdf".
    if (!EndsWithPdf(name))
        name += L".pdf";
    return name;
}

namespace {

// The viewer's page, with {origin}, {name} and {document} in place of the values. Button labels
// are drawn from data-label by the style sheet, so that find in page counts the document's
// words, not the toolbar's.
constexpr char kViewerPage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="color-scheme" content="light dark">
<title>{name}</title>
<link rel="stylesheet" href="{origin}/viewer.css">
</head><body class="loading">
<div id="toolbar" role="toolbar">
<span id="file-name" data-label="{name}"></span>
<span class="group document-tools">
<button id="previous" type="button" title="Previous page" data-label="‹"></button>
<input id="page-number" type="text" inputmode="numeric" autocomplete="off" aria-label="Page number" value="1">
<span id="page-count" data-label="/ 1"></span>
<button id="next" type="button" title="Next page" data-label="›"></button>
</span>
<span class="group document-tools">
<button id="zoom-out" type="button" title="Zoom out" data-label="−"></button>
<span id="zoom-value" data-label="100%"></span>
<button id="zoom-in" type="button" title="Zoom in" data-label="+"></button>
<button id="fit-width" type="button" title="Fit to width" data-label="Fit width"></button>
</span>
<span class="group">
<button id="download" type="button" title="Save the original file" data-label="Download"></button>
</span>
</div>
<div id="pages"></div>
<div id="message" role="alert" hidden></div>
<script src="{origin}/pdf.js"></script>
<script id="viewer" src="{origin}/viewer.js" data-document="{document}" data-name="{name}"></script>
</body></html>
)";

// The page's policy: only the viewer's own scripts run (the library's worker starts from a blob
// that imports the worker script of the origin), and only the viewer's origin is reached.
constexpr wchar_t kViewerPageHeaders[] =
    L"Content-Type: text/html; charset=utf-8\r\n"
    L"Content-Security-Policy: default-src 'none'; script-src {origin}; "
    L"worker-src blob: {origin}; connect-src {origin}; style-src {origin} 'unsafe-inline'; "
    L"img-src blob: data:; font-src data: blob:; object-src 'none'; base-uri 'none'; "
    L"form-action 'none'; frame-src 'none'\r\n"
    L"X-Content-Type-Options: nosniff\r\n"
    L"Referrer-Policy: no-referrer\r\n"
    L"Cache-Control: no-store";

// Replaces every occurrence of field. The search resumes behind the inserted value, so a value
// that contains the field is not expanded again and the loop ends: putting "a{name}" for "{name}"
// at position 5 continues at 12.
template <class String> String Filled(String text, const String& field, const String& value) {
    for (size_t at = text.find(field); at != String::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

} // namespace

std::string BuildPdfViewerPage(const std::wstring& documentAddress, const std::wstring& fileName) {
    std::string page = kViewerPage;
    // The values go in last, escaped, so that nothing in them is read as a field.
    page = Filled<std::string>(page, "{origin}", Utf8(PdfViewerOrigin));
    page = Filled<std::string>(page, "{document}", Utf8(EscapeMarkup(documentAddress, true)));
    // The file name comes from outside and may hold braces, so it goes in after the other fields.
    // Filled earlier, a file called "{document}.pdf" would have part of its name replaced by the
    // document's address.
    return Filled<std::string>(page, "{name}", Utf8(EscapeMarkup(fileName, true)));
}

// The policy and the page's links take the origin from the same constant, so changing it keeps the
// scripts allowed.
std::wstring PdfViewerPageHeaders() {
    return Filled<std::wstring>(kViewerPageHeaders, L"{origin}", PdfViewerOrigin);
}
