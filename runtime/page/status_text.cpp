// Where a link goes: the engine helper of the main frame's document, and of its frames of the
// same origin, tells the address of the link under the pointer as it changes; the view raises
// StatusBarTextChanged when the text it shows would change. The main document's helper tells
// too when it gains or loses a full-screen element.
#include "page/page_private.h"

#include "browser/launcher.h"

namespace rt {

namespace {

// Far more than any bubble shows; a page can make a link's address as long as it likes.
constexpr size_t kMostStatusChars = 4096;

} // namespace

std::string Page::MainFrameOrigin() const {
    for (const auto& [id, context] : contexts_) {
        if (context.frameId == targetId_ && !context.origin.empty()) {
            return context.origin;
        }
    }
    return {};
}

void Page::OnLinkReport(const nlohmann::json& value) {
    if (!value.is_string()) {
        return;
    }
    std::wstring text = Widen(value.get_ref<const std::string&>());
    if (text.size() > kMostStatusChars) {
        const bool splitsPair =
            text[kMostStatusChars - 1] >= 0xD800 && text[kMostStatusChars - 1] <= 0xDBFF;
        text.resize(splitsPair ? kMostStatusChars - 1 : kMostStatusChars);
    }
    // No control characters reach the host's one-line bubble.
    for (auto& c : text) {
        if (c < 0x20 || c == 0x7f) {
            c = L' ';
        }
    }
    SetStatusText(text);
}

void Page::SetStatusText(const std::wstring& text) {
    if (text == statusText_) {
        return;
    }
    statusText_ = text;
    statusBarTextChanged.Invoke(Sender().Get(), static_cast<IUnknown*>(nullptr));
}

void Page::SetFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) {
        return;
    }
    fullScreen_ = fullScreen;
    // The host sizes the view for full screen as it hears of it; the layout follows after.
    fullScreenElementChanged.Invoke(Sender().Get(), static_cast<IUnknown*>(nullptr));
    ApplyViewport();
}

} // namespace rt
