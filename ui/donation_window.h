// The donation window: pick a coin (and for USDT a network), see the receiving address, copy it.
// One window at most; it stores nothing.
#pragma once

#include <windows.h>

constexpr int IDC_DONATE_COIN = 7201;
constexpr int IDC_DONATE_NETWORK = 7202;
constexpr int IDC_DONATE_NETWORK_TEXT = 7203;
constexpr int IDC_DONATE_ADDRESS = 7204;
constexpr int IDC_DONATE_COPY = 7205;
constexpr int IDC_DONATE_CLOSE = 7206;

// The open donation window, or null.
extern HWND DonationWindow;

// Brings the open window to the front, or opens it on USDT and TRC20.
void OpenDonationWindow();

LRESULT CALLBACK DonateWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
