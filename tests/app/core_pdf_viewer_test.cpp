// The PDF viewer's browser side against the fake engine: a PDF's response is answered with the
// viewer's page under a policy that runs only the viewer's scripts, the document's bytes are
// served from the viewer's origin to their own tab alone, and every request to that origin is
// answered here, never passed on to the network or to the request filter.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <regex>
#include <string>

#include "content/content_protection.h"
#include "core_fixture.h"
#include "downloads/page_files.h"
#include "engine/engine_host.h"
#include "fakes/fake_event_args.h"
#include "pdf/pdf_viewer.h"
#include "pdf/pdf_viewer_rules.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "tabs/tab_views.h"
#include "tabs/tabs.h"
#include "toast_text.h"

namespace core_test {
namespace {

using fake::ComPtr;

class DocumentArgs final : public fake::Object<ICoreWebView2DocumentResponseReceivedEventArgs> {
public:
    DocumentArgs(std::wstring u, std::wstring d, std::string b)
        : uri(std::move(u)), disposition(std::move(d)), body(std::move(b)) {}
    std::wstring uri, disposition;
    std::string body;
    ComPtr<ICoreWebView2WebResourceResponse> response;

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = fake::CoString(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_MimeType(LPWSTR* out) override {
        *out = fake::CoString(L"application/pdf");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ContentDisposition(LPWSTR* out) override {
        *out = fake::CoString(disposition);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
        *out = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()),
                                 static_cast<UINT>(body.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
        response = value;
        return S_OK;
    }

protected:
    bool Accepts(REFIID iid) const override {
        return iid == IID_ICoreWebView2DocumentResponseReceivedEventArgs;
    }
};

class PdfViewer : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        Settings.adblock = true;
        InstallContentProtection();
        InstallPdfViewer();
    }

    // The response the viewer page got, and the document address it names.
    static fake::WebResourceResponse* Show(const std::shared_ptr<Tab>& tab, const std::wstring& uri,
                                           const std::string& bytes, std::wstring* documentAddress,
                                           const std::wstring& disposition = {}) {
        ComPtr<DocumentArgs> args;
        args.Attach(new DocumentArgs(uri, disposition, bytes));
        EngineHooks.documentResponseReceived(tab, ViewOf(tab), args.Get());
        if (!args->response)
            return nullptr;
        auto* response = static_cast<fake::WebResourceResponse*>(args->response.Get());
        std::smatch found;
        static const std::regex address("data-document=\"([^\"]*)\"");
        if (documentAddress && std::regex_search(response->body, found, address))
            *documentAddress = std::wstring(found[1].first, found[1].second);
        return response;
    }

    static fake::WebResourceResponse* Request(const std::shared_ptr<Tab>& tab,
                                              const std::wstring& uri) {
        ComPtr<fake::WebResourceRequestedArgs> args;
        args.Attach(new fake::WebResourceRequestedArgs(uri));
        EngineHooks.webResourceRequested(tab, ViewOf(tab), args.Get());
        return static_cast<fake::WebResourceResponse*>(args->response.Get());
    }
};

TEST_F(PdfViewer, APdfBecomesTheViewersPageUnderAPolicyThatRunsOnlyTheViewer) {
    auto tab = OpenTab(L"https://a.test/");
    std::wstring address;
    auto* page = Show(tab, L"https://a.test/files/Annual%20report", "%PDF-1.4 bytes", &address,
                      L"inline; filename=\"<b>plan</b>.pdf\"");
    ASSERT_TRUE(page);
    EXPECT_EQ(200, page->statusCode);
    EXPECT_NE(std::wstring::npos, page->headers.find(L"Content-Type: text/html"));
    const std::wstring policy = L"Content-Security-Policy: default-src 'none'; script-src " +
                                std::wstring(PdfViewerOrigin) + L";";
    EXPECT_NE(std::wstring::npos, page->headers.find(policy)) << page->headers;
    EXPECT_EQ(std::wstring::npos, page->headers.find(L"unsafe-eval"));
    // The server's file name is text in the page, never markup.
    EXPECT_NE(std::string::npos, page->body.find("<title>_b_plan__b_.pdf</title>")) << page->body;
    EXPECT_EQ(std::string::npos, page->body.find("<b>"));
    EXPECT_EQ(PdfViewerPart::Document, ParsePdfViewerRequest(address).part) << page->body;

    // Two documents, even of the same address, get ids of their own.
    std::wstring second;
    Show(tab, L"https://a.test/files/Annual%20report", "%PDF-1.4 other", &second);
    EXPECT_NE(address, second);
}

TEST_F(PdfViewer, ADocumentsBytesGoToItsOwnTabOnly) {
    auto tab = OpenTab(L"https://a.test/");
    auto other = OpenTab(L"https://b.test/");
    const std::string bytes("%PDF-1.7\0\xff\r\n binary", 20);
    std::wstring address;
    ASSERT_TRUE(Show(tab, L"https://a.test/a.pdf", bytes, &address));

    auto* served = Request(tab, address);
    ASSERT_TRUE(served);
    EXPECT_EQ(200, served->statusCode);
    EXPECT_TRUE(served->body == bytes) << "the bytes differ from the PDF's";
    EXPECT_NE(std::wstring::npos, served->headers.find(L"Content-Type: application/pdf"));
    EXPECT_NE(std::wstring::npos, served->headers.find(L"Access-Control-Allow-Origin: *"));

    const struct {
        std::shared_ptr<Tab> tab;
        std::wstring uri;
    } refused[] = {
        {other, address},                                     // another tab knows the address
        {tab, PdfDocumentAddress(std::wstring(32, L'0'))},    // a guessed id
        {tab, std::wstring(PdfViewerOrigin) + L"/document/"}, // no id
        {tab, std::wstring(PdfViewerOrigin) + L"/etc/passwd"},
    };
    for (const auto& c : refused) {
        auto* answer = Request(c.tab, c.uri);
        ASSERT_TRUE(answer) << "passed on: " << std::string(c.uri.begin(), c.uri.end());
        EXPECT_EQ(404, answer->statusCode);
        EXPECT_TRUE(answer->body.find("%PDF") == std::string::npos);
    }
}

TEST_F(PdfViewer, OnlyTheViewersOriginIsAnsweredAndTheFilterStillSeesTheRest) {
    auto tab = OpenTab(L"https://a.test/");
    // Hosts that only look like the viewer's go their usual way.
    for (const wchar_t* uri : {L"https://pdf.quellisbrowser.invalid.a.test/viewer.js",
                               L"https://a.test/viewer.js", L"http://pdf.quellisbrowser.invalid/x"})
        EXPECT_EQ(nullptr, Request(tab, uri)) << std::wstring(uri).size();
    // The request filter behind the viewer still blocks what it blocks.
    auto* blocked = Request(tab, L"https://ads.doubleclick.net/ad.js");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(L"Content-Type: text/plain", blocked->headers);
}

// "Print…" and "Save page as…" of a tab showing a PDF write the PDF's own bytes under its own
// name, not the viewer's page; in a page that holds a PDF in a frame they stay the page's.
TEST_F(PdfViewer, PrintAndSaveOfAPdfWriteTheDocumentItself) {
    Settings.downloadfolder = DataPath(L"Saved");
    static const char kPdf[] = "%PDF-1.7\0\xff\r\n binary %%EOF";
    const std::string bytes(kPdf, sizeof(kPdf) - 1);
    auto tab = OpenTab(L"https://a.test/files/report");
    tab->url = L"https://a.test/files/report#page=2";
    ASSERT_TRUE(Show(tab, L"https://a.test/files/report", bytes, nullptr,
                     L"inline; filename=\"Annual report.pdf\""));
    std::wstring proposed;
    std::vector<SaveFileType> offered;
    std::wstring chosen;
    const auto systemDialog = AskSavePath;
    AskSavePath = [&](const std::wstring&, const std::wstring& start,
                      const std::vector<SaveFileType>& types, size_t* type) {
        proposed = start;
        offered = types;
        *type = 0;
        return chosen;
    };
    const struct {
        void (*command)(const std::shared_ptr<Tab>&);
        const wchar_t* file;
        const wchar_t* toast;
    } commands[] = {
        {PrintPageToPdf, L"printed.pdf", L"Saved as PDF: printed.pdf"},
        {SavePageAs, L"saved.pdf", L"Page saved: saved.pdf"},
    };
    for (const auto& c : commands) {
        chosen = Settings.downloadfolder + L"\\" + c.file;
        c.command(tab);
        EXPECT_EQ(Settings.downloadfolder + L"\\Annual report.pdf", proposed);
        ASSERT_EQ(1u, offered.size());
        EXPECT_EQ(L".pdf", offered[0].extension);
        std::string written;
        EXPECT_TRUE(ReadFileBytes(chosen, written) && written == bytes) << "not the PDF's bytes";
        EXPECT_EQ(c.toast, ToastText());
    }

    // The same PDF in a frame of a page: the page is what prints (the fake engine cannot).
    auto page = OpenTab(L"https://b.test/");
    ASSERT_TRUE(Show(page, L"https://b.test/files/report", bytes, nullptr));
    proposed.clear();
    PrintPageToPdf(page);
    EXPECT_EQ(L"", proposed);
    EXPECT_EQ(L"This page cannot be printed", ToastText());
    AskSavePath = systemDialog;
}

} // namespace
} // namespace core_test
