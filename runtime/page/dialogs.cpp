// The page's questions to the user: a script's alert, confirm, prompt and leave-the-page
// question, and the permission questions (permissions.cpp), shown one at a time in the view's
// dialog. From its second question on, a document may be refused any more; it then gets
// cancelled answers at once, until the tab shows another document.
#include "page/page_private.h"

#include "browser/launcher.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace rt {

namespace {

constexpr size_t kMostPromptDefaultBytes = 4000;

} // namespace

std::wstring DialogHeading(const std::string& url) {
    const std::wstring neutral = L"Message from the web page";
    // Only a web address names a site: anywhere else "://" is text the page chose (a blank
    // frame's fragment, a data document) and could name any site it likes.
    auto startsWith = [&url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    size_t start = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
    if (start == 0) {
        return neutral;
    }
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    // Credentials before the host would let a page name any site it likes.
    if (size_t at = authority.rfind('@'); at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (authority.empty()) {
        return neutral;
    }
    return Widen(authority) + L" says";
}

void Page::OnDialogOpening(const nlohmann::json& params) {
    if (closed_ || !settings_.defaultScriptDialogsEnabled) {
        cdp::PageHandleJavaScriptDialog(*session_, false, {});
        return;
    }
    std::string type = params.value("type", std::string());
    DialogRequest request;
    request.heading = DialogHeading(params.value("url", Narrow(source_)));
    request.message = Widen(params.value("message", std::string()));
    if (type == "alert") {
        request.kind = DialogKind::Alert;
    } else if (type == "prompt") {
        request.kind = DialogKind::Prompt;
        // A field that no one could read whole only costs the browser its time.
        std::string defaultText = params.value("defaultPrompt", std::string());
        if (defaultText.size() > kMostPromptDefaultBytes) {
            defaultText.resize(kMostPromptDefaultBytes);
            while (!defaultText.empty() && (defaultText.back() & 0xC0) == 0x80) {
                defaultText.pop_back(); // no half character at the end
            }
            if (!defaultText.empty() && (defaultText.back() & 0x80)) {
                defaultText.pop_back();
            }
        }
        request.defaultText = Widen(defaultText);
    } else if (type == "beforeunload") {
        // The page's own text is not shown: it could say anything to keep the user there.
        request.kind = DialogKind::Confirm;
        request.heading = L"Leave this page?";
        request.message = L"Changes you made may not be saved.";
        request.okLabel = L"Leave";
        request.cancelLabel = L"Stay";
    } else {
        request.kind = DialogKind::Confirm;
    }
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    AskUser(
        std::move(request),
        [self, generation](const DialogAnswer& answer) {
            auto page = self.lock();
            if (page && !page->closed_ && page->generation_ == generation) {
                cdp::PageHandleJavaScriptDialog(*page->session_, answer.ok, Narrow(answer.text));
            }
        },
        true);
}

void Page::OnDialogClosed(const nlohmann::json& /*params*/) {
    // Chromium tells of every dialog it closed, ours too: only one still waiting here was
    // closed by something else (the page navigated, the renderer went).
    DropScriptDialogs();
}

void Page::AskUser(DialogRequest request, std::function<void(const DialogAnswer&)> answer,
                   bool script) {
    if (closed_ || dialogsRefused_ || !showDialog) {
        answer(DialogAnswer{});
        return;
    }
    request.offerSuppress = ++dialogsAsked_ >= 2;
    dialogs_.push_back({std::move(request), std::move(answer), script});
    if (dialogs_.size() == 1) {
        ShowNextDialog();
    }
}

void Page::ShowNextDialog() {
    if (dialogs_.empty() || !showDialog) {
        return;
    }
    std::weak_ptr<Page> self = weak_from_this();
    showDialog(dialogs_.front().request, [self](const DialogAnswer& answer) {
        if (auto page = self.lock()) {
            page->OnDialogAnswered(answer);
        }
    });
}

void Page::OnDialogAnswered(const DialogAnswer& answer) {
    if (dialogs_.empty()) {
        return;
    }
    PendingDialog answered = std::move(dialogs_.front());
    dialogs_.pop_front();
    if (answer.suppress) {
        dialogsRefused_ = true;
    }
    answered.answer(answer);
    if (closed_) {
        return;
    }
    if (dialogsRefused_) {
        RefuseWaitingDialogs();
    } else {
        ShowNextDialog();
    }
}

void Page::DropScriptDialogs() {
    if (dialogs_.empty()) {
        return;
    }
    bool shownGoes = dialogs_.front().script;
    std::erase_if(dialogs_, [](const PendingDialog& dialog) { return dialog.script; });
    if (shownGoes) {
        if (closeDialog) {
            closeDialog();
        }
        ShowNextDialog();
    }
}

void Page::RefuseWaitingDialogs() {
    std::deque<PendingDialog> waiting = std::exchange(dialogs_, {});
    for (auto& dialog : waiting) {
        dialog.answer(DialogAnswer{});
    }
}

} // namespace rt
