// Documents the host takes over, against this machine's Chromium: which responses reach the
// handler (and whole), what the view then shows at the document's address, and that a response
// the handler leaves alone, or one the server sends as an attachment, goes its usual way.
#include "page/interception.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

namespace qbtest {
namespace {

using DocumentResponses = EngineSuite;

// Asks the web view for the interface that carries the document response calls. The HRESULT is
// dropped, so a web view without that interface shows up only as a null pointer: each caller must
// assert the result before using it.
ComPtr<ICoreWebView2_70> Documents(ICoreWebView2* webView) {
    ComPtr<ICoreWebView2_70> documents;
    webView->QueryInterface(IID_ICoreWebView2_70,
                            reinterpret_cast<void**>(documents.GetAddressOf()));
    return documents;
}

// Reads from the stream's current position to its end, in pieces of up to 4096 bytes. A null
// stream gives an empty string. A read at the end may still report success, so a count of zero has
// to stop the loop too.
std::string ReadAll(IStream* stream) {
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (stream && SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

// What the handler saw of one response, copied out of the event arguments so that the test can
// check it after the navigation has ended. The two content fields come from two separate
// get_Content calls on the same event.
struct Seen {
    std::wstring uri;
    std::wstring mimeType;
    std::wstring contentDisposition;
    std::string content;
    std::string contentAgain;
};

// Bytes no text conversion keeps: a NUL, high bytes, a lone CR.
const std::string kPdfBytes("%PDF-1.4\n\x00\x01\xff\xfe\r%%EOF", 20);

// Calls the rule directly on hand-built events, so it needs neither a browser nor a server.
TEST(DocumentResponseRules, OnlyPagesAskedForOfATakenTypeAreOfferedNeverDownloads) {
    const char* const page = "text/html,application/xhtml+xml,*/*;q=0.8";
    // Builds the JSON of a paused response, with response headers as an array of name and value
    // pairs and request headers as an object. An empty argument leaves its header out altogether
    // instead of sending it with an empty value.
    auto paused = [](const char* resourceType, int status, const char* type,
                     const char* disposition, const char* accept) {
        nlohmann::json headers = nlohmann::json::array();
        if (*type) {
            headers.push_back({{"name", "Content-Type"}, {"value", type}});
        }
        if (*disposition) {
            // The name is in lower case here while Content-Type above is capitalised. The
            // attachment rows are refused only if the rule finds the header in this spelling.
            headers.push_back({{"name", "content-disposition"}, {"value", disposition}});
        }
        nlohmann::json requestHeaders = nlohmann::json::object();
        if (*accept) {
            requestHeaders["Accept"] = accept;
        }
        return nlohmann::json{
            {"requestId", "r"},
            {"request", {{"url", "http://a.test/a.pdf"}, {"headers", requestHeaders}}},
            {"resourceType", resourceType},
            {"responseStatusCode", status},
            {"responseHeaders", headers}};
    };
    const std::vector<std::string> types = {"application/pdf"};
    // The first row is the plain accepted case, and each refused row differs from it in one field
    // only, so a failure points at the condition that broke. The other accepted rows vary letter
    // case, parameters, surrounding spaces and the 206 status.
    const struct {
        const char* resourceType;
        int status;
        const char* contentType;
        const char* disposition;
        const char* accept;
        bool offered;
    } cases[] = {
        {"Document", 200, "application/pdf", "", page, true},
        {"Document", 200, "Application/PDF; charset=binary", "", "TEXT/HTML", true},
        {"Document", 206, " application/pdf ", "inline; filename=a.pdf", page, true},
        {"Document", 200, "application/pdf", "attachment; filename=a.pdf", page, false},
        {"Document", 200, "application/pdf", " ATTACHMENT", page, false},
        // A link's download attribute asks for no page.
        {"Document", 200, "application/pdf", "", "", false},
        {"Document", 200, "application/pdf", "", "*/*", false},
        {"Document", 200, "application/pdfx", "", page, false},
        {"Document", 200, "text/html", "", page, false},
        {"Document", 200, "", "", page, false},
        {"Document", 404, "application/pdf", "", page, false},
        {"Document", 302, "application/pdf", "", page, false},
        {"Script", 200, "application/pdf", "", page, false},
    };
    for (const auto& c : cases) {
        std::string mimeType;
        EXPECT_EQ(c.offered, rt::OffersDocument(paused(c.resourceType, c.status, c.contentType,
                                                       c.disposition, c.accept),
                                                types, &mimeType))
            << c.resourceType << " " << c.status << " '" << c.contentType << "' '" << c.disposition
            << "' '" << c.accept << "'";
        // The type comes back normalised: "Application/PDF; charset=binary" and " application/pdf
        // " must both give "application/pdf". For refused rows the test says nothing about the
        // output.
        if (c.offered) {
            EXPECT_EQ("application/pdf", mimeType);
        }
    }
    // With no types taken, even the response of the first row is refused, and the call has to cope
    // with a null output pointer.
    EXPECT_FALSE(
        rt::OffersDocument(paused("Document", 200, "application/pdf", "", page), {}, nullptr));
}

TEST_F(DocumentResponses, TheHandlerGetsTheWholeBodyAndItsResponseShowsAtTheSameAddress) {
    server->Add("/doc.pdf", Route{kPdfBytes, "application/pdf",
                                  "Content-Disposition: inline; filename=\"doc.pdf\"\r\n"
                                  "Set-Cookie: visit=1; Path=/\r\n"});
    auto documents = Documents(webView);
    ASSERT_TRUE(documents);
    // The filter and the handler are both in place before the navigation below, since the response
    // arrives while NavigateAndWait runs.
    ASSERT_HRESULT_SUCCEEDED(documents->AddDocumentResponseFilter(L"application/pdf"));
    // A filter has to be a full MIME type; a bare subtype is rejected.
    EXPECT_EQ(E_INVALIDARG, documents->AddDocumentResponseFilter(L"pdf"));
    std::vector<Seen> seen;
    documents->add_DocumentResponseReceived(
        Handler<ICoreWebView2DocumentResponseReceivedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2DocumentResponseReceivedEventArgs* args) {
                Seen one;
                LPWSTR text = nullptr;
                args->get_Uri(&text);
                one.uri = TakeString(text);
                args->get_MimeType(&text);
                one.mimeType = TakeString(text);
                args->get_ContentDisposition(&text);
                one.contentDisposition = TakeString(text);
                ComPtr<IStream> stream;
                args->get_Content(&stream);
                one.content = ReadAll(stream.Get());
                // The first stream has been read to its end. If the second call returned it
                // without rewinding, contentAgain would be empty.
                stream.Reset();
                args->get_Content(&stream);
                one.contentAgain = ReadAll(stream.Get());
                seen.push_back(one);
                const char html[] = "<title>shown instead</title><p>in place</p>";
                // SHCreateMemStream copies the bytes, so the local array may go when the handler
                // returns. The size leaves out the literal's terminating NUL.
                ComPtr<IStream> body(
                    SHCreateMemStream(reinterpret_cast<const BYTE*>(html), sizeof(html) - 1));
                ComPtr<ICoreWebView2WebResourceResponse> response;
                // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
                // lambda must return an HRESULT.
                EXPECT_HRESULT_SUCCEEDED(environment->CreateWebResourceResponse(
                    body.Get(), 200, L"OK", L"Content-Type: text/html; charset=utf-8", &response));
                return args->put_Response(response.Get());
            })
            .Get(),
        nullptr);

    std::wstring url = server->Url("a.test", "/doc.pdf");
    bool success = false;
    ASSERT_TRUE(NavigateAndWait(webView, url + L"#page=2", &success));
    EXPECT_TRUE(success);
    // One event only: the handler's own response is not offered back to it. This is an ASSERT
    // because seen[0] is read next.
    ASSERT_EQ(1u, seen.size());
    // The navigation asked for "#page=2", but the event's address has no fragment. The page's
    // location.href, checked last, keeps it.
    EXPECT_EQ(url, seen[0].uri);
    EXPECT_EQ(L"application/pdf", seen[0].mimeType);
    EXPECT_EQ(L"inline; filename=\"doc.pdf\"", seen[0].contentDisposition);
    // Compared inside EXPECT_TRUE so that a failure prints the message instead of the raw bytes.
    EXPECT_TRUE(seen[0].content == kPdfBytes) << "the body differs from what was served";
    EXPECT_TRUE(seen[0].contentAgain == kPdfBytes) << "a second stream did not start over";
    // The document shown is the handler's; the cookie the server set is set all the same.
    EXPECT_EQ(nlohmann::json({"shown instead", Utf8(url) + "#page=2", "visit=1"}).dump(),
              Evaluate(webView, L"[document.title, location.href, document.cookie]"));
}

TEST_F(DocumentResponses, OtherResponsesAndAnAttachmentGoTheirUsualWay) {
    server->Add("/page", "<title>a page</title>");
    server->Add("/left.pdf", Route{kPdfBytes, "application/pdf"});
    server->Add("/saved.pdf", Route{kPdfBytes, "application/pdf",
                                    "Content-Disposition: attachment; filename=saved.pdf\r\n"});
    auto documents = Documents(webView);
    ASSERT_TRUE(documents);
    ASSERT_HRESULT_SUCCEEDED(documents->AddDocumentResponseFilter(L"application/pdf"));
    std::vector<std::wstring> seen;
    documents->add_DocumentResponseReceived(
        Handler<ICoreWebView2DocumentResponseReceivedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2DocumentResponseReceivedEventArgs* args) {
                LPWSTR text = nullptr;
                args->get_Uri(&text);
                seen.push_back(TakeString(text));
                // Success without put_Response leaves the document to load as the server sent it.
                return S_OK; // puts no response
            })
            .Get(),
        nullptr);
    ComPtr<ICoreWebView2_4> webView4;
    webView->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(webView4.GetAddressOf()));
    TempFolder target;
    std::vector<std::wstring> downloads;
    webView4->add_DownloadStarting(
        Handler<ICoreWebView2DownloadStartingEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                ComPtr<ICoreWebView2DownloadOperation> operation;
                args->get_DownloadOperation(&operation);
                LPWSTR text = nullptr;
                operation->get_Uri(&text);
                downloads.push_back(TakeString(text));
                // The address is already in the list, so the first download is saved1.pdf and the
                // second saved2.pdf, and neither lands on the other's file.
                std::wstring path =
                    target.Path() + L"\\saved" + std::to_wstring(downloads.size()) + L".pdf";
                return args->put_ResultFilePath(path.c_str());
            })
            .Get(),
        nullptr);

    bool success = false;
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/page"), &success));
    EXPECT_TRUE(success);
    // The page is text/html, which the filter does not name, so the handler was not called.
    EXPECT_TRUE(seen.empty());

    // Left alone, the document loads as received: the navigation ends and its address holds.
    std::wstring left = server->Url("a.test", "/left.pdf");
    ASSERT_TRUE(NavigateAndWait(webView, left, &success));
    EXPECT_EQ(std::vector<std::wstring>{left}, seen);
    // Evaluate returns the result as JSON text, so the expected address is dumped to JSON as well,
    // quotes included.
    EXPECT_EQ(nlohmann::json(Utf8(left)).dump(), Evaluate(webView, L"location.href"));

    std::wstring saved = server->Url("a.test", "/saved.pdf");
    // Plain Navigate, as an attachment becomes a download and shows no new document; the test
    // waits for the download event instead.
    ASSERT_HRESULT_SUCCEEDED(webView->Navigate(saved.c_str()));
    ASSERT_TRUE(PumpUntil([&] { return !downloads.empty(); }));
    EXPECT_EQ(std::vector<std::wstring>{saved}, downloads);
    // The attachment has the filtered type, yet the list still holds only the earlier document.
    EXPECT_EQ(std::vector<std::wstring>{left}, seen);

    // A link with the download attribute saves the PDF, however inline its server sends it.
    server->Add("/linked.pdf", Route{kPdfBytes, "application/pdf"});
    server->Add("/links", "<title>links</title><a download href='/linked.pdf'>get</a>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/links"), &success));
    // click() returns undefined, so the comma expression gives the script a plain value of 1 as
    // its result.
    Evaluate(webView, L"document.querySelector('a').click(), 1");
    // The count includes saved.pdf from above, so the link's download is the second entry,
    // downloads[1].
    ASSERT_TRUE(PumpUntil([&] { return downloads.size() == 2; }));
    EXPECT_EQ(server->Url("a.test", "/linked.pdf"), downloads[1]);
    EXPECT_EQ(std::vector<std::wstring>{left}, seen);
}

} // namespace
} // namespace qbtest
