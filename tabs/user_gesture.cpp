#include "tabs/user_gesture.h"

#include <windows.h>

#include <string>

#include "tabs/tabs.h"

namespace {

struct Gesture {
    std::weak_ptr<Tab> tab;
    // The page the press was in: a page the tab navigates to afterwards did not get it.
    std::wstring url;
    ULONGLONG at = 0;
};
Gesture Last;

} // namespace

void NoteUserGesture(const std::shared_ptr<Tab>& tab) {
    if (tab && tab->alive)
        Last = Gesture{tab, tab->url, GetTickCount64()};
}

bool TakeUserGesture(const std::shared_ptr<Tab>& tab) {
    const Gesture gesture = Last;
    const auto pressed = gesture.tab.lock();
    if (!tab || pressed != tab || !tab->alive || tab->url != gesture.url ||
        GetTickCount64() - gesture.at > kUserGestureLifetimeMs)
        return false;
    Last = Gesture{};
    return true;
}

void ForgetUserGesture() {
    Last = Gesture{};
}
