// The page written to files against this machine's Chromium: a PDF as the page prints (its print
// styles, its text, the paper asked for), the page saved as one archive or as its markup, and
// paths the file cannot go to. The PDFs are read back with the system's poppler tools.
#include "runtime_fixture.h"

#include "browser/launcher.h"

#include <gtest/gtest.h>

namespace qbtest {
namespace {

// Drives a live engine's calls that write a page or an address to a file, then checks both the
// reported outcome and the bytes on disk. A test serves its HTML from the local server, opens it,
// and starts a print or save; Await pumps messages until the handler has filled an Outcome. The
// result is read back directly or through a poppler tool, and a listing of the temporary folder
// shows whether anything else was left there. The page has to be open before the call starts, and
// an Outcome means something once Await has returned it.
struct Outcome {
    HRESULT call = E_PENDING;   // what the method returned
    HRESULT result = E_PENDING; // what the handler was told
    BOOL success = FALSE;
};

// True for a folder as well as a file. Any failure to read the attributes counts as absent, not
// just a missing name.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in folder, sorted.
std::vector<std::wstring> Names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    // A folder that cannot be listed gives an empty result, the same as one with nothing in it.
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileW has already filled entry, so the body must run once before FindNextFileW
    // overwrites it.
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // The order of a directory listing depends on the file system; sorting lets tests compare it
    // with a literal vector.
    std::sort(names.begin(), names.end());
    return names;
}

// Quoted-printable text with its soft line breaks ("=" at a line's end) joined up again.
std::string WithoutSoftBreaks(std::string text) {
    // Long lines are wrapped in the archive, so a phrase may be cut: "mee=\r\nting" becomes
    // "meeting" again and can be found. Other escapes such as "=3D" stay as they are, so searched
    // text should hold no equals sign.
    for (const char* soft : {"=\r\n", "=\n"}) {
        for (size_t at; (at = text.find(soft)) != std::string::npos;) {
            text.erase(at, std::string(soft).size());
        }
    }
    return text;
}

// What a poppler tool prints about the PDF at path ("pdftotext" gives its text, "pdfinfo" its
// page size), run by the system's shell; its output arrives whole in a file beside the PDF.
std::string PopplerOutput(const std::wstring& tool, const std::wstring& pdf) {
    const std::wstring out = pdf + L"." + tool + L".txt";
    // The script reaches the PDF as $0, so the path is not pasted into the script and needs no
    // escaping there.
    const std::wstring command = tool == L"pdftotext" ? L"pdftotext -enc UTF-8 \"$0\" \"$0.part\""
                                                      : L"pdfinfo \"$0\" > \"$0.part\"";
    // The tool writes to a .part file that is renamed when it has ended: for report.pdf,
    // report.pdf.part becomes report.pdf.pdftotext.txt. Waiting for the final name therefore
    // cannot catch half-written output. The semicolon runs the rename even after a failed tool.
    const std::wstring script = command + L"; mv \"$0.part\" \"$0." + tool + L".txt\"";
    // Both failures come back as text, which lacks the phrase a test looks for and is then printed
    // as the reason.
    if (!StartUnixShell(script, rt::Widen(rt::NativePath(pdf)))) {
        return "(no shell)";
    }
    if (!PumpUntil([&] { return Exists(out); }, 20000)) {
        return "(no output)";
    }
    return ReadFileBytes(out);
}

// Adds the interface under test and an output folder to the engine fixture. gtest builds a new
// fixture object for each test, so out starts empty, and the exact folder listings rely on that.
// Print and Save differ only in the handler type and the method they pass to Await.
class PageFiles : public EngineSuite {
protected:
    void SetUp() override {
        EngineSuite::SetUp();
        // Needs the webView that the base SetUp prepares, so it comes second. A fatal failure here
        // keeps gtest from running the test body, so tests can use files without a null check.
        ASSERT_HRESULT_SUCCEEDED(webView->QueryInterface(
            IID_ICoreWebView2_40, reinterpret_cast<void**>(files.GetAddressOf())));
    }
    void Open(const std::string& path, const std::string& html) {
        // The route must exist before the navigation asks for it.
        server->Add(path, html);
        ASSERT_TRUE(NavigateAndWait(webView, server->Url("files.test", path)));
    }
    // Turns an asynchronous call into a returned Outcome. H is the handler interface; one lambda
    // fits the print and save handlers because both receive an HRESULT and a BOOL. A refused call
    // is not waited for, so result stays E_PENDING and success stays FALSE.
    template <typename H, typename Call> Outcome Await(Call call) {
        Outcome outcome;
        bool done = false;
        auto handler = Handler<H>([&](HRESULT result, BOOL success) {
            outcome.result = result;
            outcome.success = success;
            done = true;
            return S_OK;
        });
        outcome.call = call(handler.Get());
        if (SUCCEEDED(outcome.call)) {
            EXPECT_FALSE(done) << "the handler runs later, not inside the call";
            EXPECT_TRUE(PumpUntil([&] { return done; }, 30000));
        }
        return outcome;
    }
    Outcome Print(const std::wstring& path, ICoreWebView2PrintSettings* settings = nullptr) {
        return Await<ICoreWebView2PrintToPdfCompletedHandler>(
            [&](ICoreWebView2PrintToPdfCompletedHandler* handler) {
                return files->PrintToPdf(path.c_str(), settings, handler);
            });
    }
    Outcome Save(const std::wstring& path, COREWEBVIEW2_SAVE_PAGE_KIND kind) {
        return Await<ICoreWebView2SavePageCompletedHandler>(
            [&](ICoreWebView2SavePageCompletedHandler* handler) {
                return files->SavePage(path.c_str(), kind, handler);
            });
    }

    ComPtr<ICoreWebView2_40> files;
    TempFolder out;
};

TEST_F(PageFiles, PrintsThePageAsItPrintsWithItsTextInAPdf) {
    // Each paragraph is hidden in one medium, so the text found in the PDF tells whether print or
    // screen styles were applied.
    Open("/report", "<!doctype html><title>Report</title>"
                    "<style>@media print { .screen { display: none } }"
                    "@media screen { .paper { display: none } }</style>"
                    "<h1>Harbour tonnage for March</h1>"
                    "<p class=screen>Shown on the screen only</p>"
                    "<p class=paper>Printed on paper only</p>");
    const std::wstring pdf = out.Path() + L"\\report.pdf";
    Outcome printed = Print(pdf);
    ASSERT_HRESULT_SUCCEEDED(printed.call);
    EXPECT_EQ(S_OK, printed.result);
    EXPECT_TRUE(printed.success);
    EXPECT_EQ("%PDF-", ReadFileBytes(pdf).substr(0, 5));
    const std::string text = PopplerOutput(L"pdftotext", pdf);
    EXPECT_NE(std::string::npos, text.find("Harbour tonnage for March")) << text;
    EXPECT_NE(std::string::npos, text.find("Printed on paper only")) << text;
    EXPECT_EQ(std::string::npos, text.find("Shown on the screen only")) << text;
    // The second name is PopplerOutput's own file, so a leftover temporary file would show as a
    // third. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the braces.
    EXPECT_EQ((std::vector<std::wstring>{L"report.pdf", L"report.pdf.pdftotext.txt"}),
              Names(out.Path()))
        << "nothing of the writing is left beside the file";
}

TEST_F(PageFiles, LaysThePageOutOnThePaperTheSettingsOrThePageAskFor) {
    struct Case {
        const char* name;
        const char* style; // the page's own
        bool landscape;
        double width, height; // inches; 0: the defaults
        const char* size;     // as pdfinfo reports it, in points
    };
    // A point is 1/72 inch: the default 612 x 792 is 8.5 by 11 inches, and 5 by 7 gives 360 x 504.
    // In the last case the page's 3in by 2in gives 216 x 144 although the settings ask for 5 by 7.
    const Case cases[] = {
        {"defaults", "", false, 0, 0, "612 x 792 pts"},
        {"landscape", "", true, 0, 0, "792 x 612 pts"},
        {"paper size", "", false, 5, 7, "360 x 504 pts"},
        {"the page's own size wins", "@page { size: 3in 2in }", false, 5, 7, "216 x 144 pts"},
    };
    ComPtr<ICoreWebView2Environment6> environment6;
    ASSERT_HRESULT_SUCCEEDED(environment->QueryInterface(
        IID_ICoreWebView2Environment6, reinterpret_cast<void**>(environment6.GetAddressOf())));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number gives each case its own page and PDF. With a shared name PopplerOutput would
        // find the previous case's text file and return at once.
        const std::string path = "/paper" + std::to_string(++n);
        Open(path, std::string("<!doctype html><style>") + c.style + "</style><p>Sheet</p>");
        ComPtr<ICoreWebView2PrintSettings> settings;
        // New settings for each case, so landscape or a paper size does not carry over to the
        // next.
        ASSERT_HRESULT_SUCCEEDED(environment6->CreatePrintSettings(&settings));
        if (c.landscape) {
            settings->put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE);
        }
        if (c.width > 0) {
            EXPECT_HRESULT_SUCCEEDED(settings->put_PageWidth(c.width));
            EXPECT_HRESULT_SUCCEEDED(settings->put_PageHeight(c.height));
        }
        const std::wstring pdf = out.Path() + L"\\paper" + std::to_wstring(n) + L".pdf";
        ASSERT_TRUE(Print(pdf, settings.Get()).success);
        const std::string info = PopplerOutput(L"pdfinfo", pdf);
        EXPECT_NE(std::string::npos, info.find(c.size)) << info;
    }
}

TEST_F(PageFiles, SettingsRefuseValuesNoPaperHas) {
    ComPtr<ICoreWebView2Environment6> environment6;
    ASSERT_HRESULT_SUCCEEDED(environment->QueryInterface(
        IID_ICoreWebView2Environment6, reinterpret_cast<void**>(environment6.GetAddressOf())));
    ComPtr<ICoreWebView2PrintSettings> settings;
    ASSERT_HRESULT_SUCCEEDED(environment6->CreatePrintSettings(&settings));
    EXPECT_EQ(E_INVALIDARG, settings->put_ScaleFactor(0.0));
    EXPECT_EQ(E_INVALIDARG, settings->put_ScaleFactor(2.5));
    EXPECT_EQ(E_INVALIDARG, settings->put_PageWidth(-1));
    EXPECT_EQ(E_INVALIDARG, settings->put_MarginTop(-0.1));
    // Starts at a value the check would reject, so a getter that wrote nothing would be noticed.
    double scale = 0;
    settings->get_ScaleFactor(&scale);
    EXPECT_EQ(1.0, scale) << "a refused value leaves the one before";
    // Margins that leave nothing of the page are refused when printing.
    settings->put_MarginLeft(5);
    settings->put_MarginRight(5);
    Open("/margins", "<p>Margins</p>");
    // The refused width left the default 8.5 inches. Each 5 inch margin fits on that alone, but
    // together they take 10, which shows once both are set. The refusal comes from the call, so no
    // handler is awaited.
    EXPECT_EQ(E_INVALIDARG, Print(out.Path() + L"\\margins.pdf", settings.Get()).call);
}

TEST_F(PageFiles, APathTheFileCannotGoToFailsAndLeavesWhatWasThere) {
    Open("/nowhere", "<p>Nowhere to go</p>");
    const std::wstring folder = out.Path() + L"\\a folder";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    WriteFileBytes(folder + L"\\kept.txt", "kept");
    struct Case {
        const char* name;
        std::wstring path;
        bool refusedAtOnce; // the call itself fails
    };
    // The last two paths can be judged from the string, so the call refuses them. The first two
    // look valid and fail when the file is to be written, which the handler reports.
    const Case cases[] = {
        {"a folder that is not there", out.Path() + L"\\missing\\page.pdf", false},
        {"an existing folder", folder, false},
        {"a relative path", L"page.pdf", true},
        {"no path", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome printed = Print(c.path);
        if (c.refusedAtOnce) {
            EXPECT_EQ(E_INVALIDARG, printed.call);
            continue;
        }
        ASSERT_HRESULT_SUCCEEDED(printed.call);
        // E_PENDING, the starting value, is a failure code too, so this check alone would not
        // notice a handler that did not run; Await's own expectation does.
        EXPECT_TRUE(FAILED(printed.result)) << std::hex << printed.result;
        EXPECT_FALSE(printed.success);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"a folder"}), Names(out.Path()));
    EXPECT_EQ((std::vector<std::wstring>{L"kept.txt"}), Names(folder));
    EXPECT_EQ("kept", ReadFileBytes(folder + L"\\kept.txt"));
}

TEST_F(PageFiles, AFileTheHostChoseIsReplacedWhole) {
    Open("/again", "<p>The second edition</p>");
    const std::wstring pdf = out.Path() + L"\\again.pdf";
    // The old content does not begin with "%PDF-", so the checks below cannot pass on what was
    // there before.
    WriteFileBytes(pdf, "an older file that is much longer than nothing at all");
    ASSERT_TRUE(Print(pdf).success);
    EXPECT_EQ("%PDF-", ReadFileBytes(pdf).substr(0, 5));
    EXPECT_NE(std::string::npos, PopplerOutput(L"pdftotext", pdf).find("The second edition"));
}

TEST_F(PageFiles, SavesThePageAsOneArchiveWithWhatItShowsOrAsItsMarkup) {
    // A page that tampers with the serializer its own world sees changes nothing of the copy.
    server->Add("/dot.svg", Route{"<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>",
                                  "image/svg+xml"});
    // The script changes the text after loading, so " (amended)" in a copy proves that it came
    // from the live document and not from the served source.
    Open("/saved", "<!DOCTYPE html><html><head><title>Saved</title></head><body>"
                   "<p id=p>Minutes of the meeting</p><img src='/dot.svg'>"
                   "<script>document.getElementById('p').append(' (amended)');"
                   "XMLSerializer.prototype.serializeToString = () => 'forged';"
                   "</script></body></html>");
    const std::wstring archive = out.Path() + L"\\saved.mhtml";
    Outcome saved = Save(archive, COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE);
    ASSERT_HRESULT_SUCCEEDED(saved.call);
    EXPECT_TRUE(saved.success);
    const std::string mhtml = WithoutSoftBreaks(ReadFileBytes(archive));
    EXPECT_NE(std::string::npos, mhtml.find("multipart/related")) << mhtml.substr(0, 400);
    EXPECT_NE(std::string::npos, mhtml.find("Minutes of the meeting (amended)")) << mhtml;
    EXPECT_NE(std::string::npos, mhtml.find("Content-Type: image/svg+xml"))
        << "the image travels in the archive: " << mhtml;

    const std::wstring html = out.Path() + L"\\saved.html";
    ASSERT_TRUE(Save(html, COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY).success);
    const std::string markup = ReadFileBytes(html);
    // The 22 characters are 15 for the doctype, one line break and 6 for "<html>". The served page
    // has no break there, so saving writes it.
    EXPECT_EQ("<!DOCTYPE html>\n<html>", markup.substr(0, 22)) << markup.substr(0, 200);
    EXPECT_NE(std::string::npos, markup.find("Minutes of the meeting (amended)"))
        << "the page as it is now, its scripts' changes included";

    EXPECT_EQ(E_INVALIDARG,
              Save(out.Path() + L"\\x.html", static_cast<COREWEBVIEW2_SAVE_PAGE_KIND>(7)).call);
    Outcome nowhere =
        Save(out.Path() + L"\\missing\\x.html", COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY);
    EXPECT_FALSE(nowhere.success);
}

TEST_F(PageFiles, SavesAnAddressAsThePageFetchesItAndNothingForAFailedFetch) {
    std::string picture;
    // 7 and 256 share no factor, so any 256 steps in a row visit each byte value once: 0, 7, 14,
    // and 3 at step 37. NULs and line ends are among them, so a text conversion on the way would
    // show.
    for (int i = 0; i < 70000; ++i) {
        picture += static_cast<char>(i * 7 % 256); // every byte value, past one stream piece
    }
    server->Add("/picture.png", Route{picture, "image/png"});
    Open("/pictures", "<img src='/picture.png'>");
    auto save = [&](const std::wstring& uri, const std::wstring& path) {
        return Await<ICoreWebView2SavePageCompletedHandler>(
            [&](ICoreWebView2SavePageCompletedHandler* handler) {
                return files->SaveUri(uri.c_str(), path.c_str(), handler);
            });
    };
    const std::wstring saved = out.Path() + L"\\picture.png";
    Outcome outcome = save(server->Url("files.test", "/picture.png"), saved);
    ASSERT_HRESULT_SUCCEEDED(outcome.call);
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(picture, ReadFileBytes(saved));

    struct Case {
        const char* name;
        std::wstring uri;
        bool refusedAtOnce;
    };
    // The first two need a fetch to fail, so the handler reports them. The other two are refused
    // by their scheme, before any fetch.
    const Case cases[] = {
        {"an address the server does not have", server->Url("files.test", "/missing.png"), false},
        {"a host nobody answers for", L"http://127.0.0.1:9/none.png", false},
        {"a data address", L"data:image/png;base64,AAAA", true},
        {"a file", L"file:///C:/windows/win.ini", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases can share one name because none may create it; the listing at the end covers
        // them all.
        Outcome failed = save(c.uri, out.Path() + L"\\failed.png");
        if (c.refusedAtOnce) {
            EXPECT_EQ(E_INVALIDARG, failed.call);
            continue;
        }
        ASSERT_HRESULT_SUCCEEDED(failed.call);
        EXPECT_FALSE(failed.success);
    }
    EXPECT_EQ((std::vector<std::wstring>{L"picture.png"}), Names(out.Path()));
}

} // namespace
} // namespace qbtest
