// Print and Save page as on the real runtime and Chromium, the save dialog answered by the test:
// what the dialog proposes, what lands where the user chose, and what the toast says.
#include <gtest/gtest.h>

#include "downloads/page_files.h"
#include "live_browser.h"
#include "shell/shell.h"
#include "store/settings.h"
#include "ui/page_menu.h"

namespace live_test {
namespace {

// One call of the save dialog as the fixture's replacement for AskSavePath recorded it. The
// extensions keep the order in which the types were offered, so a position in them is the index
// that answerType picks.
struct Asked {
    std::wstring caption;
    std::wstring proposed;
    std::vector<std::wstring> extensions;
};

struct Toast {
    std::wstring text;
    int kind = -1;
};

// A file that can't be opened reads as an empty string, so a missing file fails the content checks
// of a test instead of stopping it.
std::string ReadAll(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes read, so both conditions are needed
    // to leave the loop.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

void Touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(file);
}

class PageFilesLive : public LiveBrowserTest {
protected:
    void SetUp() override {
        LiveBrowserTest::SetUp();
        // The counter is static because gtest builds a new fixture for each test: the first test
        // saves in "Saved 1", the next in "Saved 2". Files left by one test therefore can't change
        // the numbers proposed in another.
        saved_ = folder->Path() + L"\\Saved " + std::to_wstring(++cases_);
        CreateDirectoryW(saved_.c_str(), nullptr);
        Settings.downloadfolder = saved_;
        oldAsk_ = AskSavePath;
        oldNotify_ = Notify;
        // Stands in for the dialog: it records what was proposed, runs whileAsked while the caller
        // is still waiting for its answer, then returns the test's answer. The type is set even
        // when the answer is empty.
        AskSavePath = [this](const std::wstring& caption, const std::wstring& proposed,
                             const std::vector<SaveFileType>& types, size_t* type) {
            Asked asked{caption, proposed, {}};
            for (const auto& t : types)
                asked.extensions.push_back(t.extension);
            this->asked.push_back(asked);
            if (whileAsked)
                whileAsked();
            *type = answerType;
            return answer;
        };
        Notify = [this](const std::wstring& text, int kind) { toasts.push_back({text, kind}); };
        server->Add("/report", "<!doctype html><title>Harbour report</title>"
                               "<h1>Tonnage by quay</h1>");
        tab = OpenTab(Url("files.test", "/report"));
        // The proposed file names come from the tab's title, so no test may start before the title
        // has arrived.
        ASSERT_TRUE(qbtest::PumpUntil([&] { return tab->title == L"Harbour report"; }));
    }
    void TearDown() override {
        // Both replacements capture this fixture, so the old handlers must be back before it is
        // destroyed.
        AskSavePath = oldAsk_;
        Notify = oldNotify_;
        LiveBrowserTest::TearDown();
    }
    std::wstring In(const std::wstring& name) const { return saved_ + L"\\" + name; }
    // Waits for the toast that ends a file's writing.
    Toast Told() {
        // Any toast already in the list ends the wait at once, so a test that runs a second
        // command has to clear toasts first.
        EXPECT_TRUE(qbtest::PumpUntil([&] { return !toasts.empty(); }, 30000));
        return toasts.empty() ? Toast{} : toasts.back();
    }

    std::shared_ptr<Tab> tab;
    std::vector<Asked> asked;
    std::wstring answer; // empty: the user cancels
    // Index into the types offered; for SavePageAs 0 is .mhtml and 1 is .html.
    size_t answerType = 0;
    std::function<void()> whileAsked;
    std::vector<Toast> toasts;

private:
    static inline int cases_ = 0;
    std::wstring saved_;
    decltype(AskSavePath) oldAsk_;
    decltype(Notify) oldNotify_;
};

// The answer stays empty, so each dialog is cancelled and only its proposal counts. The checks
// follow each command without pumping messages, which holds only as long as the commands ask
// before they return.
TEST_F(PageFilesLive, TheDialogProposesTheTitleInTheDownloadFolderNumberedPastItsFiles) {
    struct Case {
        const char* why;
        std::vector<std::wstring> present; // files already in the folder
        std::wstring proposed;
    } cases[] = {
        {"a free name", {}, L"Harbour report.pdf"},
        {"the name taken", {L"Harbour report.pdf"}, L"Harbour report (2).pdf"},
        {"taken in another case", {L"HARBOUR Report.PDF"}, L"Harbour report (2).pdf"},
        {"the next number taken too",
         {L"Harbour report.pdf", L"Harbour report (2).pdf"},
         L"Harbour report (3).pdf"},
        {"another kind taken", {L"Harbour report.mhtml"}, L"Harbour report.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& name : c.present)
            Touch(In(name));
        asked.clear();
        PrintPageToPdf(tab);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, L"Print to PDF");
        EXPECT_EQ(qbtest::Utf8(asked[0].proposed), qbtest::Utf8(In(c.proposed)));
        EXPECT_EQ(asked[0].extensions, std::vector<std::wstring>{L".pdf"});
        // The next case expects a folder without these files; a leftover "Harbour report.pdf"
        // would push its proposal on to "(2)".
        for (const auto& name : c.present)
            DeleteFileW(In(name).c_str());
    }
    asked.clear();
    SavePageAs(tab);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].proposed, In(L"Harbour report.mhtml"));
    EXPECT_EQ(asked[0].extensions, (std::vector<std::wstring>{L".mhtml", L".html"}));
    // Cancelled every time: nothing was written, nothing was said.
    qbtest::PumpFor(300);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(PageFilesLive, PrintingWritesThePdfWhereTheUserChoseAndSaysSoOrWhyNot) {
    answer = In(L"chosen name.pdf");
    PrintPageToPdf(tab);
    Toast toast = Told();
    EXPECT_EQ(toast.text, L"Saved as PDF: chosen name.pdf");
    EXPECT_EQ(toast.kind, Success);
    // A PDF file begins with the five characters "%PDF-".
    EXPECT_EQ(ReadAll(answer).substr(0, 5), "%PDF-");

    toasts.clear();
    // The folder is never created, so the write has to fail; the toast still names just the last
    // part of the path.
    answer = In(L"no such folder\\lost.pdf");
    PrintPageToPdf(tab);
    toast = Told();
    EXPECT_EQ(toast.text, L"Could not save as PDF: lost.pdf");
    EXPECT_EQ(toast.kind, Warning);
}

// The extension wins over the type: "c.htm" under type 0 is saved as HTML, and "d.mht" under type
// 1 as an archive. "e.txt" names neither kind, so type 1 decides and it becomes HTML.
TEST_F(PageFilesLive, SavingTakesTheKindFromTheNameTheUserGaveElseFromTheTypeChosen) {
    struct Case {
        const char* why;
        std::wstring name;
        size_t type;
        bool archive;
    } cases[] = {
        {"the archive type", L"a.mhtml", 0, true},
        {"the HTML type", L"b.html", 1, false},
        {"an HTML name under the archive type", L"c.htm", 0, false},
        {"an archive name under the HTML type", L"d.mht", 1, true},
        {"a name of no kind under the HTML type", L"e.txt", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        toasts.clear();
        answer = In(c.name);
        answerType = c.type;
        SavePageAs(tab);
        Toast toast = Told();
        EXPECT_EQ(toast.text, L"Page saved: " + c.name);
        EXPECT_EQ(toast.kind, Success);
        const std::string saved = ReadAll(answer);
        // An MHTML archive is a MIME message of type multipart/related, which tells it from plain
        // HTML.
        EXPECT_EQ(saved.find("multipart/related") != std::string::npos, c.archive);
        // Searching backwards from position 0 can match only at the very start of the file.
        EXPECT_EQ(saved.rfind("<!DOCTYPE html>", 0) == 0, !c.archive) << saved.substr(0, 80);
    }
}

TEST_F(PageFilesLive, ATabClosedWhileTheDialogIsOpenWritesNothing) {
    answer = In(L"late.pdf");
    // Closes the tab from inside the dialog call. The fixture's shared pointer keeps the Tab
    // object alive, so the command goes on with a tab that is no longer open.
    whileAsked = [] { CloseTab(ActiveIndex); };
    PrintPageToPdf(tab);
    // No event marks that nothing happened, so the test allows a fixed time for a late file or
    // toast.
    qbtest::PumpFor(1500);
    EXPECT_EQ(GetFileAttributesW(answer.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(PageFilesLive, SaveImageAsFromThePageMenuFetchesTheImageUnderItsOwnName) {
    // The explicit lengths keep the zero bytes, giving 5008 bytes in all, so the comparison below
    // also catches a file cut off at the first zero.
    const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, '\0');
    server->Add("/img/quay.png", qbtest::Route{picture, "image/png"});
    PageMenuTarget target;
    // The query is not part of the proposed name, which stays "quay.png".
    target.source = Url("files.test", "/img/quay.png?size=big");
    answer = In(L"quay.png");
    RunPageMenuCommand(tab, target, kPageMenuSaveImageAs);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, L"Save image as");
    EXPECT_EQ(asked[0].proposed, In(L"quay.png"));
    EXPECT_EQ(asked[0].extensions, std::vector<std::wstring>{L".png"});
    Toast toast = Told();
    EXPECT_EQ(toast.text, L"Image saved: quay.png");
    EXPECT_EQ(ReadAll(answer), picture);

    // An address that no longer answers writes nothing and says so.
    toasts.clear();
    // No route was added for this path, so the fetch fails after the user has already chosen a
    // file.
    target.source = Url("files.test", "/img/gone.png");
    answer = In(L"gone.png");
    RunPageMenuCommand(tab, target, kPageMenuSaveImageAs);
    toast = Told();
    EXPECT_EQ(toast.text, L"Could not save the image: gone.png");
    EXPECT_EQ(toast.kind, Warning);
    EXPECT_EQ(GetFileAttributesW(answer.c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
} // namespace live_test
