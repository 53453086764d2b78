// The built-in PDF viewer's pure rules: its internal address, what each of its paths serves, the
// page the browser shows in place of a PDF, and the names it gives a document.
#pragma once

#include <string>

// The viewer's own origin. Requests to it never leave the browser: the browser answers every
// one of them, and the host name cannot resolve should one slip through.
inline constexpr wchar_t PdfViewerOrigin[] = L"https://pdf.quellisbrowser.invalid";

// The MIME type whose documents the viewer shows.
inline constexpr wchar_t PdfMimeType[] = L"application/pdf";

// What a path of the viewer's origin serves.
enum class PdfViewerPart {
    None,     // not the viewer's origin
    Unknown,  // the viewer's origin, no such file: answered "404", never sent on
    Script,   // the viewer's own script
    Style,    // its style sheet
    Library,  // the PDF library's core
    Worker,   // the library's worker
    Document, // one document's bytes, by its id
};

// The executable's RCDATA resource holding a static part (resources/quellis.rc.in); 0 for the
// parts that are not files.
int PdfViewerResourceId(PdfViewerPart part);
// Its Content-Type.
const wchar_t* PdfViewerContentType(PdfViewerPart part);

struct PdfViewerRequest {
    PdfViewerPart part = PdfViewerPart::None;
    std::wstring documentId; // for Document
};

// Reads an address: the viewer's parts by path; query and fragment are ignored.
PdfViewerRequest ParsePdfViewerRequest(const std::wstring& uri);

// The address of a document's bytes.
std::wstring PdfDocumentAddress(const std::wstring& documentId);

// A document id is 32 lower-case hex digits.
bool IsPdfDocumentId(const std::wstring& id);

// The file name the document goes by (the tab's title until the PDF names itself, and the name
// "Download" saves under): the server's, else the address's, made safe, ending in ".pdf".
std::wstring PdfFileName(const std::wstring& contentDisposition, const std::wstring& uri);

// The page shown at the PDF's address: the toolbar, an empty page area and the scripts that
// fetch the document from documentAddress and draw it. fileName is text, escaped here.
std::string BuildPdfViewerPage(const std::wstring& documentAddress, const std::wstring& fileName);

// The headers of that page: HTML, and a policy under which only the viewer's own scripts run and
// only the viewer's origin is reached, whatever the PDF holds. CR LF separated.
std::wstring PdfViewerPageHeaders();
