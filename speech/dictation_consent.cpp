/*
 * Decides from remembered answers first and asks the user only about a site that has none. The
 * state is one global without a lock, and the message box runs a message loop, so a second call
 * can enter while the first still waits.
 */
#include "speech/dictation_consent.h"

#include <map>
#include <utility>

#include "shell/shell.h"
#include "store/address.h"
#include "tabs/tabs.h"
#include "tabs/user_gesture.h"

namespace {

struct ConsentState {
    // (private tab, site) to the user's answer.
    std::map<std::pair<bool, std::wstring>, bool> answers;
    // A question is on screen: its message loop may deliver another start meanwhile.
    bool asking = false;
};
ConsentState Consent;

bool AskUser(const std::wstring& site) {
    const std::wstring text = site + L" wants to use your microphone.\n\nAllow it?";
    Consent.asking = true;
    // Any result but Yes counts as no, even the 0 of a box that could not be shown.
    const int answer = ShowMessageBox(Main.window, text.c_str(), L"Permission request",
                                      MB_YESNO | MB_ICONQUESTION);
    Consent.asking = false;
    return answer == IDYES;
}

} // namespace

bool MayDictate(const std::shared_ptr<Tab>& tab, const std::wstring& pageUrl) {
    const std::wstring site = UrlOrigin(pageUrl);
    if (!tab || site.empty())
        return false;
    const auto key = std::make_pair(tab->incognito, site);
    if (const auto known = Consent.answers.find(key); known != Consent.answers.end())
        return known->second;
    if (Consent.asking || !TakeUserGesture(tab))
        return false;
    const bool allowed = AskUser(site);
    // A refusal is kept too, so it is not asked again.
    Consent.answers[key] = allowed;
    return allowed;
}

void ForgetDictationConsent() {
    Consent = ConsentState{};
}
