// Certificate errors against this machine's Chromium: an HTTPS server with a self-signed
// certificate (made with openssl when the test starts) gives Chromium's own error page for a
// page and a failed request for a picture, and the handler hears of both.
#include "runtime_fixture.h"
#include "self_signed_server.h"

#include "browser/launcher.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

using CertificateErrors = EngineSuite;

TEST_F(CertificateErrors, ThePageGetsChromiumsErrorPageAndAPictureFails) {
    SelfSignedServer bad;
    ASSERT_TRUE(bad.Ready());
    ComPtr<ICoreWebView2_14> webView14;
    ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(IID_PPV_ARGS(&webView14)));
    int errors = 0;
    std::vector<HRESULT> answers;
    webView14->add_ServerCertificateErrorDetected(
        Handler<ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
            [&](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
                ++errors;
                answers.push_back(
                    args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW));
                answers.push_back(
                    args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT));
                return S_OK;
            })
            .Get(),
        nullptr);

    std::wstring page = bad.Url("bad.test");
    bool success = true;
    ASSERT_TRUE(NavigateAndWait(webView, page, &success));
    EXPECT_FALSE(success);
    EXPECT_EQ(1, errors);
    // Going on regardless is not offered; the default is.
    EXPECT_EQ((std::vector<HRESULT>{E_NOTIMPL, S_OK}), answers);
    std::string text = Evaluate(webView, L"document.body.innerText");
    EXPECT_NE(std::string::npos, text.find("ERR_CERT_AUTHORITY_INVALID")) << text;
    LPWSTR source = nullptr;
    webView->get_Source(&source);
    EXPECT_EQ(page, TakeString(source));

    server->Add("/picture", "<title>waiting</title><img src='" + rt::Narrow(page) +
                                "x.png' onerror='document.title = \"failed\"' "
                                "onload='document.title = \"loaded\"'>");
    ASSERT_TRUE(NavigateAndWait(webView, server->Url("a.test", "/picture"), &success));
    EXPECT_TRUE(success);
    EXPECT_TRUE(PumpUntil([&] { return Evaluate(webView, L"document.title") == "\"failed\""; }));
    EXPECT_EQ(2, errors);
}

} // namespace
} // namespace qbtest
