// Strings the engine hands out: copied into a wide string and freed with the task allocator.
#pragma once

#include <objbase.h>

#include <string>

// Calls getter with an out-parameter for an engine string; empty when the call failed or gave
// nothing. The engine's copy is always freed.
template <class Getter> std::wstring ReadEngineString(Getter getter) {
    LPWSTR text = nullptr;
    std::wstring result;
    if (SUCCEEDED(getter(&text)) && text)
        result = text;
    CoTaskMemFree(text);
    return result;
}
