// Downloads against the fake engine: the path each download is given, the toasts, and what is
// released when a download ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include "core_fixture.h"
#include "downloads/downloads.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "toast_text.h"

namespace core_test {
namespace {

// Each test gets a tab and a chosen download folder, fires the engine's download-starting event
// through Start, reads the path and toast the handler left, then ends the operation by hand.
class Downloads : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        InstallDownloadHandling();
        folder_ = DataPath(L"Saved here");
        // The folder is only named here, not created: the first test checks that starting a
        // download creates it.
        Settings.downloadfolder = folder_;
        tab_ = OpenTab(L"https://files.test/");
    }
    fake::ComPtr<fake::DownloadStartingArgs>
    Start(const std::wstring& disposition, const std::wstring& uri = L"https://files.test/get") {
        return ViewOf(tab_)->FireDownloadStarting(uri, disposition);
    }
    // What the engine does for a download that arrived whole.
    static void Arrive(const fake::ComPtr<fake::DownloadStartingArgs>& args) {
        // The file has to be on disk before the completed state fires, because a completed
        // download with no file at its path is reported as failed.
        WriteUtf8File(args->resultFilePath, L"bytes");
        args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    }
    std::wstring In(const std::wstring& name) const { return folder_ + L"\\" + name; }

    std::wstring folder_;
    std::shared_ptr<Tab> tab_;
};

TEST_F(Downloads, ADownloadLandsUnderItsNameAndIsReportedAtStartAndEnd) {
    auto args = Start(L"attachment; filename=\"a b.pdf\"");
    EXPECT_EQ(args->resultFilePath, In(L"a b.pdf"));
    EXPECT_TRUE(args->handled);
    EXPECT_NE(GetFileAttributesW(folder_.c_str()), INVALID_FILE_ATTRIBUTES); // created
    EXPECT_EQ(ToastText(), L"Download started: a b.pdf");
    EXPECT_EQ(RunningDownloadCount(), 1u);

    // A state change that is not an end must leave the start toast and the running count alone, so
    // that the real end is still reported.
    args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS);
    EXPECT_EQ(ToastText(), L"Download started: a b.pdf");
    Arrive(args);
    EXPECT_EQ(ToastText(), L"Download finished: a b.pdf");
    // Nothing of the download is kept once it ended.
    EXPECT_EQ(args->operation->HandlerCount(), 0u);
    EXPECT_EQ(RunningDownloadCount(), 0u);
}

TEST_F(Downloads, ALinksDownloadAttributeNamesTheFileWhenTheServerGivesNoName) {
    const std::wstring proposed = L"C:\\engine folder\\";
    // The empty disposition leaves the engine's proposal to name the file: it wins over "plaindl"
    // from the address, but its folder is dropped for the chosen one.
    auto fromAttribute = ViewOf(tab_)->FireDownloadStarting(L"https://files.test/plaindl", L"",
                                                            proposed + L"mine.txt");
    EXPECT_EQ(fromAttribute->resultFilePath, In(L"mine.txt"));
    EXPECT_EQ(ToastText(), L"Download started: mine.txt");
    // The server's name wins over the engine's proposal.
    auto fromServer = ViewOf(tab_)->FireDownloadStarting(
        L"https://files.test/samedl", L"attachment; filename=\"same.bin\"", proposed + L"x.bin");
    EXPECT_EQ(fromServer->resultFilePath, In(L"same.bin"));
    Arrive(fromAttribute);
    Arrive(fromServer);

    // The engine numbered its proposal around a file of its own folder: the name is the one
    // before that, numbered here around this folder's files only.
    const std::wstring engineFolder = DataPath(L"engine folder");
    CreateDirectoryW(engineFolder.c_str(), nullptr);
    WriteUtf8File(engineFolder + L"\\notes.txt", L"older");
    // The engine's folder holds notes.txt, so "notes (2).txt" stands for notes.txt, which is still
    // free in the download folder.
    auto numbered = ViewOf(tab_)->FireDownloadStarting(L"https://files.test/n", L"",
                                                       engineFolder + L"\\notes (2).txt");
    EXPECT_EQ(numbered->resultFilePath, In(L"notes.txt"));
    Arrive(numbered);
}

TEST_F(Downloads, NamesTakenOnDiskOrByRunningDownloadsGetTheNextNumber) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    WriteUtf8File(In(L"report.pdf"), L"older");
    auto first = Start(L"attachment; filename=report.pdf");
    // With no disposition the name comes from the last part of the address, without the query.
    // Names compare without case: report.pdf is on disk and "report (2).pdf" belongs to the
    // running first download, so this one gets 3 and keeps its capitals.
    auto second = Start(L"", L"https://files.test/docs/REPORT.PDF?v=2");
    EXPECT_EQ(first->resultFilePath, In(L"report (2).pdf"));
    EXPECT_EQ(second->resultFilePath, In(L"REPORT (3).PDF"));
    // The toast shows the name without the number that was added to the path.
    EXPECT_EQ(ToastText(), L"Download started: REPORT.PDF");

    // A finished or failed download gives its name back.
    first->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    // The second download still holds number 3, but the interrupted one has freed number 2.
    auto third = Start(L"attachment; filename=report.pdf");
    EXPECT_EQ(third->resultFilePath, In(L"report (2).pdf"));
    Arrive(second);
    Arrive(third);
    EXPECT_EQ(RunningDownloadCount(), 0u);
    EXPECT_EQ(ReadUtf8File(In(L"report.pdf")), L"older");
}

TEST_F(Downloads, AnInterruptedDownloadOrAMissingFileIsReportedAsAFailure) {
    auto broken = Start(L"attachment; filename=broken.zip");
    broken->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    EXPECT_EQ(ToastText(), L"Download failed: broken.zip");
    EXPECT_EQ(broken->operation->HandlerCount(), 0u);
    // A second end state is not reported again.
    broken->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    EXPECT_EQ(ToastText(), L"Download failed: broken.zip");

    auto vanished = Start(L"attachment; filename=vanished.zip");
    // Finished directly rather than through Arrive, so no file was written.
    vanished->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    EXPECT_EQ(ToastText(), L"Download failed: vanished.zip");
    EXPECT_EQ(RunningDownloadCount(), 0u);
}

TEST_F(Downloads, WithoutAFolderSettingDownloadsGoToTheUsersDownloadsFolder) {
    Settings.downloadfolder.clear();
    PWSTR known = nullptr;
    // The assertion stops the test before a null pointer could be made into a string.
    ASSERT_HRESULT_SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known));
    const std::wstring downloads = known;
    // The shell allocated this string and the caller must free it, which is possible once it has
    // been copied.
    CoTaskMemFree(known);
    EXPECT_EQ(DownloadFolder(), downloads);
    // CON is a device name reserved by Windows even with an extension, so the underscore goes
    // before the dot.
    auto args = Start(L"attachment; filename=\"CON.txt\"");
    EXPECT_EQ(args->resultFilePath, downloads + L"\\CON_.txt");
    // Ending as interrupted instead of calling Arrive avoids writing a test file into the user's
    // real Downloads folder.
    args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
}

} // namespace
} // namespace core_test
