/*
 * Writes Unicode text to the Windows clipboard and reads it back. Both functions hold the
 * clipboard through a session object whose destructor closes it on every return path, because an
 * open clipboard is closed to other programs. Writing hands a memory block over to the system,
 * while reading copies from a block that stays the clipboard's and is not freed.
 */
#include "ui/clipboard.h"

#include <cstring>

namespace {

// OpenClipboard .. CloseClipboard.
class ClipboardSession {
public:
    explicit ClipboardSession(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    ~ClipboardSession() {
        if (open_)
            CloseClipboard();
    }
    bool open() const { return open_; }

private:
    bool open_;
};

} // namespace

bool CopyTextToClipboard(HWND owner, const std::wstring& text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open())
        return false;
    // Has to precede SetClipboardData, as it gives the clipboard to the owner window. The former
    // content is gone from here on, even if a later step fails.
    EmptyClipboard();
    // The terminator is part of the data: "abc" takes 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return false;
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(memory, text.c_str(), bytes);
    GlobalUnlock(block);
    // On success the clipboard owns the block.
    if (!SetClipboardData(CF_UNICODETEXT, block)) {
        GlobalFree(block);
        return false;
    }
    return true;
}

std::wstring ReadClipboardText(HWND owner) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open())
        return {};
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    if (!block)
        return {};
    const auto* text = static_cast<const wchar_t*>(GlobalLock(block));
    if (!text)
        return {};
    // The block may be larger than its text, or hold no terminator: never read past it.
    const size_t units = GlobalSize(block) / sizeof(wchar_t);
    std::wstring copy(text, wcsnlen(text, units));
    GlobalUnlock(block);
    return copy;
}
