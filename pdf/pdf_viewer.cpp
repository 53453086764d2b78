/*
 * Keeps the bytes of a PDF a tab loads in memory and answers the load with an HTML page that
 * fetches them back. InstallPdfViewer hooks up both halves. ShowPdfInViewer reads the response,
 * holds it under a fresh id and replies with a page naming that id; the page's own requests then
 * reach AnswerPdfViewerRequest, which looks the bytes up by id and tab. Both work on Held, as does
 * FindShownDocument, and no lock guards it, so they must all run on one thread.
 */
#include "pdf/pdf_viewer.h"

#include <windows.h>
#include <ntsecapi.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>

#include "downloads/page_files.h"
#include "engine/engine_host.h"
#include "engine/engine_string.h"
#include "pdf/pdf_viewer_rules.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

// A document's bytes, served to its own tab only, under an id no page can guess; its address
// (without a fragment) and name tell "Print…" and "Save page as…" the document the tab shows.
struct HeldDocument {
    // Weak, so that a held document does not keep a closed tab alive; Hold drops the entries whose
    // tab has expired.
    std::weak_ptr<Tab> tab;
    std::wstring id;
    std::wstring uri;
    std::wstring fileName;
    // Shared, so that whoever copied the pointer can go on reading after Hold has erased the
    // entry.
    std::shared_ptr<const std::string> bytes;
};
// The order matters: Hold adds at the back and evicts from the front, and FindShownDocument
// searches from the back to meet the newest first.
std::deque<HeldDocument> Held; // oldest first
// A page with a few PDFs in frames gets each of them; older ones of the tab go.
constexpr size_t kHeldPerTab = 4;

// Sixteen random bytes become 32 lower-case hex digits, the one form IsPdfDocumentId accepts.
// Without random bytes the id is empty, and ShowPdfInViewer then gives up before it holds
// anything.
std::wstring NewDocumentId() {
    unsigned char random[16] = {};
    if (!RtlGenRandom(random, sizeof(random)))
        return {};
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring id;
    for (unsigned char byte : random) {
        // High half first: byte 0xA7 gives "a7".
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

// Makes room before adding, so that the tab has at most kHeldPerTab documents afterwards.
void Hold(const std::shared_ptr<Tab>& tab, HeldDocument document) {
    // Documents of closed tabs go, and the oldest of this one past the few it keeps.
    std::erase_if(Held, [](const HeldDocument& held) { return held.tab.expired(); });
    size_t ofTab = 0;
    for (const auto& held : Held)
        if (held.tab.lock() == tab)
            ++ofTab;
    // With four of the tab's documents held, the oldest goes, ofTab falls to 3 and the new one
    // makes four again. Other tabs' entries are stepped over. The iterator is taken from erase
    // because erasing from a deque invalidates the old one.
    for (auto it = Held.begin(); ofTab >= kHeldPerTab && it != Held.end();) {
        if (it->tab.lock() == tab) {
            it = Held.erase(it);
            --ofTab;
        } else {
            ++it;
        }
    }
    Held.push_back(std::move(document));
}

// The id alone is not enough: the same id asked for by another tab finds nothing. The pointer is
// borrowed from Held, so use it before the next Hold, which may erase the entry.
const std::string* HeldBytes(const std::shared_ptr<Tab>& tab, const std::wstring& id) {
    for (const auto& held : Held)
        if (held.id == id && held.tab.lock() == tab)
            return held.bytes.get();
    return nullptr;
}

// Without a "#", find gives npos and substr returns the whole address.
std::wstring WithoutFragment(const std::wstring& uri) {
    return uri.substr(0, uri.find(L'#'));
}

// The document the tab's view shows: the viewer's page sits at the PDF's own address, so the
// newest document of the tab at the tab's address (a PDF in a frame of a page has another).
bool FindShownDocument(const std::shared_ptr<Tab>& tab, ShownDocument* document) {
    if (!tab)
        return false;
    const std::wstring address = WithoutFragment(tab->url);
    for (auto it = Held.rbegin(); it != Held.rend(); ++it) {
        // Held addresses were stored without their fragment, so a tab at "a.pdf#page=3" still
        // matches "a.pdf". After a reload both copies have the same address, and the search from
        // the back picks the later one.
        if (it->uri == address && it->tab.lock() == tab) {
            // A caller may pass null to ask only whether the tab shows a document.
            if (document)
                *document = {it->fileName, it->bytes};
            return true;
        }
    }
    return false;
}

std::string ReadAll(IStream* stream) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        // A null stream counts as a failed read, so the result is simply empty.
        HRESULT hr = stream ? stream->Read(buffer, sizeof(buffer), &read) : E_POINTER;
        if (FAILED(hr) || read == 0)
            break;
        bytes.append(buffer, read);
        // S_FALSE says that fewer bytes came than were asked for, which is the end of the stream;
        // those bytes were appended above first.
        if (hr == S_FALSE)
            break;
    }
    return bytes;
}

// The view points into the executable's own loaded image: it stays valid while the process runs
// and must not be freed. A missing resource gives an empty view.
std::string_view ResourceBytes(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return {static_cast<const char*>(data), SizeofResource(module, found)};
}

// The response has to come from the environment the tab belongs to, hence the choice by incognito.
// The reason phrase knows two cases, so any status but 200 would go out as "Not Found".
void Answer(const std::shared_ptr<Tab>& tab, std::string_view body, int status,
            const std::wstring& headers, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2Environment* environment =
        tab->incognito ? IncognitoEnvironment.Get() : NormalEnvironment.Get();
    if (!environment)
        return;
    // SHCreateMemStream copies the bytes, so body need not outlive this call. It returns a
    // reference we already own; storing it through GetAddressOf takes it over without adding a
    // second one.
    ComPtr<IStream> stream;
    *stream.GetAddressOf() = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                               static_cast<UINT>(body.size()));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment->CreateWebResourceResponse(stream.Get(), status,
                                                         status == 200 ? L"OK" : L"Not Found",
                                                         headers.c_str(), &response)) &&
        response)
        args->put_Response(response.Get());
}

} // namespace

void InstallPdfViewer() {
    ShownDocumentOf = FindShownDocument;
    auto& types = EngineHooks.documentTypes;
    // The check keeps a second call from listing the type twice.
    if (std::find(types.begin(), types.end(), PdfMimeType) == types.end())
        types.push_back(PdfMimeType);
    EngineHooks.documentResponseReceived =
        [](const std::shared_ptr<Tab>& tab, ICoreWebView2*,
           ICoreWebView2DocumentResponseReceivedEventArgs* args) { ShowPdfInViewer(tab, args); };
    // The viewer's origin comes first: its requests are the browser's own, for no filter to see.
    auto previous = EngineHooks.webResourceRequested;
    // The earlier hook is captured by value and may be empty, hence the test before calling it. It
    // sees only the requests AnswerPdfViewerRequest declines.
    EngineHooks.webResourceRequested =
        [previous](const std::shared_ptr<Tab>& tab, ICoreWebView2* sender,
                   ICoreWebView2WebResourceRequestedEventArgs* args) {
            if (AnswerPdfViewerRequest(tab, args))
                return;
            if (previous)
                previous(tab, sender, args);
        };
}

// True means the request is dealt with, a 404 included, and goes no further; false passes it to
// the earlier hook.
bool AnswerPdfViewerRequest(const std::shared_ptr<Tab>& tab,
                            ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (!tab || !args)
        return false;
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request)) || !request)
        return false;
    const std::wstring uri = ReadEngineString([&](LPWSTR* s) { return request->get_Uri(s); });
    const PdfViewerRequest parsed = ParsePdfViewerRequest(uri);
    if (parsed.part == PdfViewerPart::None)
        return false;
    const std::wstring type = std::wstring(L"Content-Type: ") + PdfViewerContentType(parsed.part);
    // Starts with CR LF because it is appended to the Content-Type line, and ends without one so
    // that a further header can follow.
    const std::wstring common = L"\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store";
    if (parsed.part == PdfViewerPart::Document) {
        if (const std::string* bytes = HeldBytes(tab, parsed.documentId)) {
            // Fetched by the viewer's page, which sits at the PDF's own origin.
            Answer(tab, *bytes, 200, type + common + L"\r\nAccess-Control-Allow-Origin: *", args);
            return true;
        }
    } else if (int id = PdfViewerResourceId(parsed.part)) {
        std::string_view bytes = ResourceBytes(id);
        if (!bytes.empty()) {
            Answer(tab, bytes, 200, type + common, args);
            return true;
        }
    }
    // Reached for an unknown path, a document this tab does not hold, or a resource that is
    // missing or empty.
    Answer(tab, "Not found", 404, L"Content-Type: text/plain; charset=utf-8" + common, args);
    return true;
}

// Each early return comes before Hold and put_Response, so it leaves neither a held entry nor a
// replaced response.
void ShowPdfInViewer(const std::shared_ptr<Tab>& tab,
                     ICoreWebView2DocumentResponseReceivedEventArgs* args) {
    if (!tab || !args)
        return;
    ICoreWebView2Environment* environment =
        tab->incognito ? IncognitoEnvironment.Get() : NormalEnvironment.Get();
    const std::wstring id = NewDocumentId();
    if (!environment || id.empty())
        return;
    const std::wstring uri = ReadEngineString([&](LPWSTR* s) { return args->get_Uri(s); });
    const std::wstring disposition =
        ReadEngineString([&](LPWSTR* s) { return args->get_ContentDisposition(s); });
    ComPtr<IStream> content;
    if (FAILED(args->get_Content(&content)))
        return;
    const std::wstring fileName = PdfFileName(disposition, uri);
    // Held before the page is built and sent, because the page's script asks for the bytes by this
    // id. The braces fill HeldDocument in the order of its fields, so reordering those means
    // changing this line too.
    Hold(tab, {tab, id, WithoutFragment(uri), fileName,
               std::make_shared<const std::string>(ReadAll(content.Get()))});

    const std::string page = BuildPdfViewerPage(PdfDocumentAddress(id), fileName);
    ComPtr<IStream> stream;
    *stream.GetAddressOf() = SHCreateMemStream(reinterpret_cast<const BYTE*>(page.data()),
                                               static_cast<UINT>(page.size()));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment->CreateWebResourceResponse(
            stream.Get(), 200, L"OK", PdfViewerPageHeaders().c_str(), &response)) &&
        response)
        args->put_Response(response.Get());
}
