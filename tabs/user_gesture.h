// The user's last press in a page: what a page may ask only right after the user acted in it
// (a prompt for the microphone) is allowed by it. Only the active tab's page takes input, so
// one gesture is kept, the newest.
#pragma once

#include <memory>

struct Tab;

// How long after the press a page may still use it, as a page's own user activation lasts.
inline constexpr unsigned long long kUserGestureLifetimeMs = 5000;

// The user pressed a mouse button or a key in the tab's page.
void NoteUserGesture(const std::shared_ptr<Tab>& tab);

// True when the user pressed in this tab's page, as it is now shown, within the lifetime; the
// gesture is used up, so one press allows one request.
bool TakeUserGesture(const std::shared_ptr<Tab>& tab);

// Forgets the gesture (tests).
void ForgetUserGesture();
