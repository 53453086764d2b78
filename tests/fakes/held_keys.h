// A keyboard held in the state tests want: keys held down in the thread's keyboard state, as
// GetKeyState sees it, for one scope.
#pragma once

#include <windows.h>

#include <cstring>
#include <initializer_list>

class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<int> keys) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::memcpy(state, saved_, sizeof(state));
        for (int vk : keys)
            state[vk] = 0x80;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256];
};
