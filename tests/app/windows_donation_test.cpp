// The donation window: the coin and network choices and the address each shows, and Copy, whose
// confirmation appears only when the clipboard really holds the address.
#include <gtest/gtest.h>

#include "app/commands.h"
#include "shell/shell.h"
#include "tool_windows.h"
#include "ui/donation_rules.h"
#include "ui/donation_window.h"
#include "ui/toast.h"

namespace {

using namespace tool_test;

// The tests swap this fixed address book into the global the donation window reads, then check the
// choice rules directly and the real window through the messages its controls send. Only the
// windows and the clipboard carry state between steps, so the order of choices and presses within
// a test matters. The expectations compare against the book's own fields, so a wrong coin or
// network shows up as another entry's address.
const DonationAddressBook kBook = {
    L"bc1qexampleexampleexampleexample0000", L"0x00112233445566778899aabbccddeeff00112233",
    L"TExampleExampleExampleExampleExam1", L"So1anaExampleExampleExampleExampleExample1"};

class DonationTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        saved_ = DonationAddresses;
        DonationAddresses = kBook;
    }
    // Puts the global book back, which undoes even the test that clears an address in it, before
    // the base fixture tears down the windows.
    void TearDown() override {
        DonationAddresses = saved_;
        ToolWindowTest::TearDown();
    }
    static HWND Open() {
        HandleMainCommand(MAKEWPARAM(IDM_DONATE, 0), 0);
        return DonationWindow;
    }
    // Reads the control's own style bit. IsWindowVisible would also need the parent to be visible,
    // and these windows stay unmapped in tests.
    static bool Shown(HWND window, int id) {
        return GetWindowLongPtrW(Item(window, id), GWL_STYLE) & WS_VISIBLE;
    }

private:
    DonationAddressBook saved_;
};

TEST_F(DonationTest, EachCoinAndNetworkShowsItsAddress) {
    // Network -1 is what a combo box reports with nothing selected, and it falls back to the first
    // network. Coin 1 ignores the network: 3 would mean Solana for coin 0, yet the Bitcoin address
    // is expected.
    struct Case {
        int coin, network;
        bool networkBox;
        std::wstring networkText, address;
    } cases[] = {
        {0, 0, true, L"", kBook.tron},
        {0, 1, true, L"", kBook.ethereum},
        {0, 2, true, L"", kBook.ethereum},
        {0, 3, true, L"", kBook.solana},
        {0, -1, true, L"", kBook.tron},
        {1, 3, false, L"Bitcoin", kBook.bitcoin},
        {2, 0, false, L"Ethereum", kBook.ethereum},
    };
    for (const auto& k : cases) {
        const DonationChoice choice = ChooseDonation(k.coin, k.network);
        EXPECT_EQ(choice.networkBoxShown, k.networkBox) << k.coin << "/" << k.network;
        EXPECT_EQ(choice.networkText, k.networkText) << k.coin << "/" << k.network;
        EXPECT_EQ(choice.address, k.address) << k.coin << "/" << k.network;
    }
}

TEST_F(DonationTest, TheWindowFollowsTheChoicesAndHidesTheNetworkBoxForBitcoin) {
    HWND window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(Text(window), L"Donation");
    EXPECT_EQ(Chosen(window, IDC_DONATE_COIN), 0);
    EXPECT_EQ(Chosen(window, IDC_DONATE_NETWORK), 0);
    EXPECT_EQ(Text(Item(window, IDC_DONATE_ADDRESS)), kBook.tron);
    EXPECT_TRUE(Shown(window, IDC_DONATE_NETWORK));
    EXPECT_FALSE(Shown(window, IDC_DONATE_NETWORK_TEXT));

    Choose(window, IDC_DONATE_NETWORK, 3);
    EXPECT_EQ(Text(Item(window, IDC_DONATE_ADDRESS)), kBook.solana);
    Choose(window, IDC_DONATE_COIN, 1);
    EXPECT_FALSE(Shown(window, IDC_DONATE_NETWORK));
    EXPECT_TRUE(Shown(window, IDC_DONATE_NETWORK_TEXT));
    EXPECT_EQ(Text(Item(window, IDC_DONATE_NETWORK_TEXT)), L"Bitcoin");
    EXPECT_EQ(Text(Item(window, IDC_DONATE_ADDRESS)), kBook.bitcoin);
    // Back to USDT: the network box returns with its earlier choice.
    Choose(window, IDC_DONATE_COIN, 0);
    EXPECT_TRUE(Shown(window, IDC_DONATE_NETWORK));
    EXPECT_EQ(Chosen(window, IDC_DONATE_NETWORK), 3);
    EXPECT_EQ(Text(Item(window, IDC_DONATE_ADDRESS)), kBook.solana);

    // The window is already open, so this brings the same one forward and records it a second
    // time.
    Open();
    EXPECT_EQ(presented_, (std::vector<HWND>{window, window}));
    Press(window, IDC_DONATE_CLOSE);
    EXPECT_FALSE(DonationWindow);
}

TEST_F(DonationTest, CopyConfirmsOnlyWhatTheClipboardReallyHolds) {
    HWND window = Open();
    Choose(window, IDC_DONATE_COIN, 2);
    // Different text goes in first, so finding the address afterwards proves that Copy wrote it.
    PutOnClipboard(L"something else");
    Press(window, IDC_DONATE_COPY);
    EXPECT_EQ(ClipboardText(), kBook.ethereum);
    EXPECT_EQ(LastToast().text, L"Address copied");
    EXPECT_EQ(LastToast().kind, Success);

    // Another program holds the clipboard open: nothing is copied and nothing is confirmed.
    PutOnClipboard(L"something else");
    // The clipboard must be closed again before ClipboardText runs, or that helper would return
    // its busy marker instead of the contents.
    ASSERT_TRUE(OpenClipboard(Main.window));
    Press(window, IDC_DONATE_COPY);
    CloseClipboard();
    EXPECT_EQ(ClipboardText(), L"something else");
    // The toast from the successful copy was the last one, so this also shows that a new toast
    // replaced it.
    EXPECT_NE(LastToast().text, L"Address copied");
    EXPECT_EQ(LastToast().kind, Warning);

    // A coin the build names no address for leaves nothing to copy: Copy is greyed.
    DonationAddresses.bitcoin.clear();
    // The book changed while the window was open. Choosing the coin reads it again and updates the
    // Copy button.
    Choose(window, IDC_DONATE_COIN, 1);
    EXPECT_FALSE(IsWindowEnabled(Item(window, IDC_DONATE_COPY)));
    Choose(window, IDC_DONATE_COIN, 2);
    EXPECT_TRUE(IsWindowEnabled(Item(window, IDC_DONATE_COPY)));
}

} // namespace
