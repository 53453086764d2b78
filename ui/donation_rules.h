// The donation window's choices without a window: the coins and networks it offers and which
// receiving address each choice shows.
#pragma once

#include <string>

// The receiving addresses, set when the browser is built (empty when the build names none).
struct DonationAddressBook {
    std::wstring bitcoin;
    std::wstring ethereum; // "0x" and 40 hexadecimal digits: ETH, and USDT on BEP20 and ERC20
    std::wstring tron;     // USDT on TRC20
    std::wstring solana;   // USDT on SOL
};
extern DonationAddressBook DonationAddresses;

inline constexpr const wchar_t* DonationCoins[] = {L"USDT", L"BTC", L"ETH"};
inline constexpr const wchar_t* DonationNetworks[] = {L"TRC20", L"BEP20", L"ERC20", L"SOL"};

// What the window shows for the selected coin and network (-1 for no selection): USDT lets the
// user pick its network; BTC and ETH name their own network in its place.
struct DonationChoice {
    bool networkBoxShown = true;
    std::wstring networkText; // shown instead of the network box
    std::wstring address;
};
DonationChoice ChooseDonation(int coin, int network);
