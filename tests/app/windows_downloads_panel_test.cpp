// The downloads panel against the fake engine: its rows follow the session's downloads newest
// first with their progress and outcome, each row's buttons act on that row's download (by the
// mouse at the button's place, or by the keyboard), and the toolbar's button appears with the
// first download.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>

#include "app/commands.h"
#include "app/main_window.h"
#include "app/toolbar.h"
#include "downloads/download_list.h"
#include "downloads/downloads.h"
#include "store/data_folder.h"
#include "store/settings.h"
#include "toast_text.h"
#include "tool_windows.h"
#include "ui/downloads_panel.h"
#include "ui/downloads_panel_layout.h"
#include "ui/gdi.h"

namespace tool_test {
namespace {

class DownloadsPanelTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        ClearSessionDownloads();
        InstallDownloadHandling();
        folder_ = DataPath(L"Saved here");
        Settings.downloadfolder = folder_;
        tab_ = OpenTab(L"https://files.test/");
        previousOpen_ = ShellOpen;
        ShellOpen = [this](const std::wstring& file, const std::wstring& parameters) {
            opened_.push_back(file + L" " + parameters);
        };
    }
    void TearDown() override {
        ShellOpen = previousOpen_;
        ClearSessionDownloads();
        ToolWindowTest::TearDown();
    }
    fake::ComPtr<fake::DownloadStartingArgs> Start(const std::wstring& name) {
        return ViewOf(tab_)->FireDownloadStarting(L"https://files.test/" + name,
                                                  L"attachment; filename=\"" + name + L"\"");
    }
    HWND Panel() {
        RunCommand(IDM_DOWNLOADS, CommandSource::Window);
        return DownloadsPanelWindow();
    }
    HWND List() { return GetDlgItem(DownloadsPanelWindow(), IDC_DOWNLOADS_LIST); }
    std::vector<std::wstring> ShownRows() {
        std::vector<std::wstring> rows;
        const int count = static_cast<int>(SendMessageW(List(), LB_GETCOUNT, 0, 0));
        for (int row = 0; row < count; ++row)
            rows.push_back(DownloadsPanelRowText(row));
        return rows;
    }
    // Where the row's button is painted, in the list's client coordinates.
    LPARAM ButtonPoint(int row, int button) {
        RECT rowRect{};
        SendMessageW(List(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rowRect));
        const auto download =
            FindSessionDownload(static_cast<int>(SendMessageW(List(), LB_GETITEMDATA, row, 0)));
        if (!download) {
            ADD_FAILURE() << "no download in row " << row;
            return 0;
        }
        const auto actions = ActionsOf(*download);
        const auto rects = downloads_panel::ButtonRects(rowRect.right - rowRect.left, actions);
        if (button >= static_cast<int>(rects.size())) {
            ADD_FAILURE() << "no button " << button << " in row " << row;
            return 0;
        }
        return MAKELPARAM(rowRect.left + (rects[button].left + rects[button].right) / 2,
                          rowRect.top + (rects[button].top + rects[button].bottom) / 2);
    }
    // A click where the row's button is painted.
    void ClickButton(int row, int button) {
        const LPARAM at = ButtonPoint(row, button);
        SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(List(), WM_LBUTTONUP, 0, at);
    }
    // A double-click there; between runs after its first click.
    void DoubleClickButton(int row, int button, const std::function<void()>& between) {
        const LPARAM at = ButtonPoint(row, button);
        SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(List(), WM_LBUTTONUP, 0, at);
        between();
        SendMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(List(), WM_LBUTTONUP, 0, at);
    }
    void Key(UINT key) {
        SendMessageW(List(), WM_KEYDOWN, key, 0);
        SendMessageW(List(), WM_KEYUP, key, 0);
    }
    void Enter() {
        MSG message{List(), WM_KEYDOWN, VK_RETURN, 0};
        EXPECT_TRUE(TranslateToolWindowKey(message));
    }
    static void Arrive(const fake::ComPtr<fake::DownloadStartingArgs>& args) {
        WriteUtf8File(args->resultFilePath, L"bytes");
        args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    }

    std::wstring folder_;
    std::shared_ptr<Tab> tab_;
    std::vector<std::wstring> opened_;
    std::function<void(const std::wstring&, const std::wstring&)> previousOpen_;
};

TEST_F(DownloadsPanelTest, RowsShowEachDownloadNewestFirstWithItsProgressAndOutcome) {
    ASSERT_TRUE(Panel());
    EXPECT_EQ(ShownRows(), std::vector<std::wstring>{}) << "no download yet";
    auto report = Start(L"report.pdf");
    auto movie = Start(L"movie.mp4");
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"movie.mp4 | 0 B | Cancel",
                                                      L"report.pdf | 0 B | Cancel"}));
    report->operation->Progress(3355443, 20 * 1048576, L"");
    movie->operation->Progress(1536, 0, L"");
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"movie.mp4 | 1.5 KB | Cancel",
                                                      L"report.pdf | 3.2 MB of 20.0 MB | Cancel"}));
    // The engine's end time gives the time left.
    SYSTEMTIME inAMinute{};
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER later{{now.dwLowDateTime, now.dwHighDateTime}};
    later.QuadPart += 125ull * 10000000;
    FILETIME end{later.LowPart, later.HighPart};
    FileTimeToSystemTime(&end, &inAMinute);
    wchar_t iso[32];
    swprintf(iso, 32, L"%04u-%02u-%02uT%02u:%02u:%02uZ", inAMinute.wYear, inAMinute.wMonth,
             inAMinute.wDay, inAMinute.wHour, inAMinute.wMinute, inAMinute.wSecond);
    report->operation->Progress(4194304, 20 * 1048576, iso);
    EXPECT_EQ(ShownRows()[1].substr(0, 29), L"report.pdf | 4.0 MB of 20.0 M");
    EXPECT_NE(ShownRows()[1].find(L"2 min left"), std::wstring::npos) << ShownRows()[1];

    Arrive(report);
    movie->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"movie.mp4 | Failed | Retry",
                                                      L"report.pdf | 20.0 MB \u00b7 Done | Open | "
                                                      L"Show in folder"}));
    // Nothing of the engine's download is held once it ended.
    EXPECT_EQ(report->operation->HandlerCount(), 0u);
    EXPECT_EQ(movie->operation->HandlerCount(), 0u);
    EXPECT_FALSE(FindSessionDownload(1)->operation);
}

TEST_F(DownloadsPanelTest, EachButtonActsOnTheDownloadOfItsOwnRow) {
    auto older = Start(L"older.zip");
    auto newer = Start(L"newer.zip");
    ASSERT_TRUE(Panel());

    // Cancel on the second row stops the older download, not the selected newer one.
    ClickButton(1, 0);
    EXPECT_EQ(older->operation->cancelCalls, 1);
    EXPECT_EQ(newer->operation->cancelCalls, 0);
    older->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    EXPECT_EQ(ToastText(), L"Download cancelled: older.zip");
    EXPECT_EQ(ShownRows()[1], L"older.zip | Cancelled | Retry");

    // Open and Show in folder hand the file to the shell.
    Arrive(newer);
    ClickButton(0, 0);
    ClickButton(0, 1);
    const std::wstring path = folder_ + L"\\newer.zip";
    EXPECT_EQ(opened_,
              (std::vector<std::wstring>{path + L" ", L"explorer.exe /select,\"" + path + L"\""}));

    // Retry asks the tab for the address again; the new attempt takes the top row, and the old
    // row makes way for it.
    ClickButton(1, 0);
    EXPECT_EQ(ViewOf(tab_)->navigations.back(), L"https://files.test/older.zip");
    auto again = Start(L"older.zip");
    // The fake engine told no byte count: the finished row takes the file's own size.
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"older.zip | 0 B | Cancel",
                                                      L"newer.zip | 5 B \u00b7 Done | Open | "
                                                      L"Show in folder"}));
    again->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
}

TEST_F(DownloadsPanelTest, ADoubleClickOnAButtonPressesItOnce) {
    // The first click cancels, the download ends before the second, and Retry now stands where
    // Cancel stood: the second click of the double-click must not ask for the file again.
    auto cancelled = Start(L"cancelled.zip");
    ASSERT_TRUE(Panel());
    const size_t navigations = ViewOf(tab_)->navigations.size();
    DoubleClickButton(0, 0, [&] {
        EXPECT_EQ(cancelled->operation->cancelCalls, 1);
        cancelled->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    });
    EXPECT_EQ(ViewOf(tab_)->navigations.size(), navigations) << "no retry";
    EXPECT_EQ(ShownRows(), std::vector<std::wstring>{L"cancelled.zip | Cancelled | Retry"});

    // Open opens the file once.
    auto done = Start(L"done.zip");
    Arrive(done);
    DoubleClickButton(0, 0, [] {});
    EXPECT_EQ(opened_, std::vector<std::wstring>{folder_ + L"\\done.zip "});
}

TEST_F(DownloadsPanelTest, ADownloadWithNoWebAddressIsNotAskedForAgain) {
    // A page's own data: or blob: address is no place to ask again: loaded in the tab it would
    // be a page made up by the one that started the download, shown as if the browser's own.
    const std::wstring made[] = {L"data:text/html,<script>alert(1)</script>",
                                 L"blob:https://files.test/6f1c0a6e-1111-4222-8333-944455556666"};
    for (const std::wstring& uri : made) {
        auto args = ViewOf(tab_)->FireDownloadStarting(uri, L"attachment; filename=\"made.html\"");
        args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
        ASSERT_TRUE(Panel());
        EXPECT_EQ(ShownRows().front(), L"made.html | Failed") << uri;
        const size_t navigations = ViewOf(tab_)->navigations.size();
        Enter();
        RetrySessionDownload(SessionDownloads().front()->id);
        EXPECT_EQ(ViewOf(tab_)->navigations.size(), navigations) << uri;
        EXPECT_EQ(ShownRows().front(), L"made.html | Failed") << "the row stays: " << uri;
    }
}

TEST_F(DownloadsPanelTest, AFileThatIsGoneIsToldOfRatherThanOpened) {
    auto gone = Start(L"gone.txt");
    Arrive(gone);
    ASSERT_TRUE(DeleteFileW((folder_ + L"\\gone.txt").c_str()));
    ASSERT_TRUE(Panel());
    ClickButton(0, 0);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(ToastText(), L"The file is no longer there: gone.txt");
    // Its folder can still be shown.
    ClickButton(0, 1);
    EXPECT_EQ(opened_, std::vector<std::wstring>{folder_ + L" "});
}

TEST_F(DownloadsPanelTest, TheKeyboardChoosesARowAndItsButtonAndPressesIt) {
    auto first = Start(L"first.bin");
    Arrive(first);
    auto second = Start(L"second.bin");
    ASSERT_TRUE(Panel());
    // The newest row is chosen, its first button with it: Enter cancels the running download.
    Enter();
    EXPECT_EQ(second->operation->cancelCalls, 1);
    // Down to the finished row, Right to its second button: Enter shows it in its folder.
    Key(VK_DOWN);
    Key(VK_RIGHT);
    EXPECT_EQ(DownloadsPanelFocusedButton(), 1);
    Key(VK_RIGHT);
    EXPECT_EQ(DownloadsPanelFocusedButton(), 1) << "there is no third button";
    Enter();
    EXPECT_EQ(opened_,
              std::vector<std::wstring>{L"explorer.exe /select,\"" + folder_ + L"\\first.bin\""});
    // Back up to the other row: its first button again.
    Key(VK_UP);
    EXPECT_EQ(DownloadsPanelFocusedButton(), 0);
    second->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
}

TEST_F(DownloadsPanelTest, ClearingTheHistoryForgetsEndedDownloadsButNotRunningOnes) {
    auto done = Start(L"done.txt");
    Arrive(done);
    auto failed = Start(L"failed.txt");
    failed->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    auto running = Start(L"running.txt");
    ASSERT_TRUE(Panel());
    RunCommand(IDM_CLEAR_HISTORY, CommandSource::Window);
    EXPECT_EQ(ShownRows(), std::vector<std::wstring>{L"running.txt | 0 B | Cancel"});
    EXPECT_NE(GetFileAttributesW((folder_ + L"\\done.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file itself stays";
    // The one still running can be cancelled from its row as before.
    ClickButton(0, 0);
    EXPECT_EQ(running->operation->cancelCalls, 1);
    running->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
}

TEST_F(DownloadsPanelTest, TheIncognitoSessionsDownloadsLeaveTheListWithItsLastTab) {
    auto normal = Start(L"normal.txt");
    Arrive(normal);
    const auto incognito = OpenTab(L"https://files.test/", true);
    const auto second = OpenTab(L"https://files.test/", true);
    const auto startIn = [](const std::shared_ptr<Tab>& tab, const std::wstring& name) {
        return ViewOf(tab)->FireDownloadStarting(L"https://files.test/" + name,
                                                 L"attachment; filename=\"" + name + L"\"");
    };
    auto secret = startIn(incognito, L"secret.txt");
    Arrive(secret);
    auto running = startIn(second, L"running.txt");
    ASSERT_TRUE(Panel());
    ASSERT_EQ(ShownRows().size(), 3u);

    // One incognito tab is still open: its session goes on, and so do its rows.
    CloseTab(
        static_cast<int>(std::find(TabList.begin(), TabList.end(), incognito) - TabList.begin()));
    EXPECT_EQ(ShownRows().size(), 3u);
    // The last one closes: the ended incognito row goes, the running one stays until it ends.
    CloseTab(static_cast<int>(std::find(TabList.begin(), TabList.end(), second) - TabList.begin()));
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"running.txt | 0 B | Cancel",
                                                      L"normal.txt | 5 B \u00b7 Done | Open | "
                                                      L"Show in folder"}));
    Arrive(running);
    EXPECT_EQ(ShownRows(), (std::vector<std::wstring>{L"normal.txt | 5 B \u00b7 Done | Open | "
                                                      L"Show in folder"}));
    EXPECT_NE(GetFileAttributesW((folder_ + L"\\secret.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file the user saved stays";
}

TEST_F(DownloadsPanelTest, TheToolbarButtonComesWithTheFirstDownloadAndOpensThePanel) {
    const auto visible = [] {
        return (GetWindowLongPtrW(Main.downloadsButton, GWL_STYLE) & WS_VISIBLE) != 0;
    };
    RECT before{};
    GetWindowRect(Main.addressBar, &before);
    ASSERT_TRUE(Main.downloadsButton);
    EXPECT_FALSE(visible());
    auto args = Start(L"one.bin");
    EXPECT_TRUE(visible());
    RECT after{}, button{};
    GetWindowRect(Main.addressBar, &after);
    GetWindowRect(Main.downloadsButton, &button);
    EXPECT_LT(after.right, before.right) << "the address bar makes room";
    EXPECT_LE(after.right, button.left);
    // The button stays for the session's list once the download ended.
    args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    EXPECT_TRUE(visible());

    SendMessageW(Main.window, WM_COMMAND, MAKEWPARAM(IDC_DOWNLOADS_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Main.downloadsButton));
    ASSERT_TRUE(DownloadsPanelWindow());
    EXPECT_EQ(presented_.back(), DownloadsPanelWindow());
    EXPECT_EQ(ShownRows(), std::vector<std::wstring>{L"one.bin | Failed | Retry"});
}

// Accent pixels of the downloads button as it paints now, per quadrant around its centre:
// top right, bottom right, bottom left, top left (the ring's clockwise order from the top).
std::array<int, 4> RingQuadrants() {
    constexpr int kSize = 36;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    gdi::Bitmap bitmap(CreateCompatibleBitmap(screen, kSize, kSize));
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, bitmap.get());
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = IDC_DOWNLOADS_BUTTON;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = Main.downloadsButton;
    item.hDC = dc;
    item.rcItem = {0, 0, kSize, kSize};
    EXPECT_TRUE(DrawToolbarButton(&item));
    std::array<int, 4> counts{};
    const COLORREF accent = AccentColor();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (GetPixel(dc, x, y) != accent)
                continue;
            const bool right = x >= kSize / 2, bottom = y >= kSize / 2;
            counts[right ? (bottom ? 1 : 0) : (bottom ? 2 : 3)]++;
        }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    return counts;
}

TEST_F(DownloadsPanelTest, TheButtonsRingFillsClockwiseFromTheTopWithTheShareReceived) {
    auto args = Start(L"ring.bin");
    // A pen three pixels wide spills a little over the quadrant it ends in.
    constexpr int kSpill = 6;
    const struct {
        INT64 received;
        std::array<bool, 4> filled;
    } cases[] = {
        {0, {false, false, false, false}}, {25, {true, false, false, false}},
        {50, {true, true, false, false}},  {75, {true, true, true, false}},
        {100, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        args->operation->Progress(c.received, 100);
        const auto counts = RingQuadrants();
        for (int q = 0; q < 4; ++q) {
            if (c.filled[q])
                EXPECT_GT(counts[q], 3 * kSpill) << c.received << "% quadrant " << q;
            else
                EXPECT_LE(counts[q], kSpill) << c.received << "% quadrant " << q;
        }
    }
    // A download barely begun is at most a sliver at the top, never a whole ring.
    for (const INT64 received : {6, 9}) {
        args->operation->Progress(received, 1000);
        const auto counts = RingQuadrants();
        EXPECT_LE(counts[0], 3 * kSpill) << received << " of 1000";
        for (int q = 1; q < 4; ++q)
            EXPECT_LE(counts[q], kSpill) << received << " of 1000 quadrant " << q;
    }
    // Nothing runs: no ring.
    args->operation->Finish(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    EXPECT_EQ(RingQuadrants(), (std::array<int, 4>{}));
}

} // namespace
} // namespace tool_test
