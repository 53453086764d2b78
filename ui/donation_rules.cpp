#include "ui/donation_rules.h"

#define QB_WIDE_TEXT(text) L"" text

// The build passes the addresses as narrow string literals; without them they stay empty.
#ifndef QB_DONATION_BITCOIN
#define QB_DONATION_BITCOIN ""
#endif
#ifndef QB_DONATION_ETHEREUM
#define QB_DONATION_ETHEREUM ""
#endif
#ifndef QB_DONATION_TRON
#define QB_DONATION_TRON ""
#endif
#ifndef QB_DONATION_SOLANA
#define QB_DONATION_SOLANA ""
#endif

DonationAddressBook DonationAddresses = {
    QB_WIDE_TEXT(QB_DONATION_BITCOIN),
    QB_WIDE_TEXT(QB_DONATION_ETHEREUM),
    QB_WIDE_TEXT(QB_DONATION_TRON),
    QB_WIDE_TEXT(QB_DONATION_SOLANA),
};

DonationChoice ChooseDonation(int coin, int network) {
    DonationChoice choice;
    switch (coin) {
    case 1:
        return {false, L"Bitcoin", DonationAddresses.bitcoin};
    case 2:
        return {false, L"Ethereum", DonationAddresses.ethereum};
    default:
        break;
    }
    // USDT, or no coin selected: the network decides; no network means TRC20.
    switch (network) {
    case 1:
    case 2:
        choice.address = DonationAddresses.ethereum;
        break;
    case 3:
        choice.address = DonationAddresses.solana;
        break;
    default:
        choice.address = DonationAddresses.tron;
        break;
    }
    return choice;
}
