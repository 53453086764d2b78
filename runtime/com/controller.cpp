/*
 * Joins a page to the window that shows it. The constructor wires both directions: input commands,
 * selection reads and accelerator keys go from the view to the page or host, while frames, cursor
 * changes, clipboard text and dialogs go from the page to the view. Bounds and zoom meet in one
 * viewport update, so setting either resends both to the page. After Close the setters that reach
 * the view answer ERROR_INVALID_STATE.
 */
#include "com/controller.h"

#include "objects/event_args.h"

namespace rt {

// The cast is unchecked: previous must hold a DecodedFrame, the same type onFrame assumes for what
// it presents.
cdp::Attachment DecodeFrameOnReader(const std::string& base64Jpeg,
                                    const cdp::Attachment& previous) {
    return DecodeScreencastFrame(base64Jpeg, static_cast<const DecodedFrame*>(previous.get()));
}

Controller::Controller(HWND parent, std::shared_ptr<Page> page)
    : page_(std::move(page)), webView_(MakeCom<WebView>(page_)) {
    // The view's callbacks hold the page weakly, so they do not prolong its life; once it is gone,
    // a command from the view is dropped.
    std::weak_ptr<Page> weak = page_;
    view_ = std::make_unique<ViewWindow>(parent,
                                         [weak](const std::string& method, nlohmann::json params) {
                                             if (auto page = weak.lock()) {
                                                 page->SendToPage(method, std::move(params), {});
                                             }
                                         });
    view_->SetSendWithReply(
        [weak](const std::string& method, nlohmann::json params, CommandReply reply) {
            auto page = weak.lock();
            // With the page gone, reply is not called at all.
            if (!page) {
                return;
            }
            page->SendToPage(method, std::move(params), [reply](const cdp::Reply& r) {
                if (reply) {
                    // A failed command hands over an empty object, so the receiver must look at
                    // the flag to tell failure from an empty result.
                    reply(r.ok, r.ok ? r.result : nlohmann::json::object());
                }
            });
        });
    view_->SetSelectionReader([weak](bool cut, std::function<void(const std::string& text)> done) {
        if (auto page = weak.lock()) {
            page->ReadFocusedSelection(cut, std::move(done));
        }
    });
    // The page's callbacks borrow a bare pointer, valid only until Close resets view_.
    ViewWindow* view = view_.get();
    page_->onFrame = [view](const cdp::Attachment& frame) {
        view->PresentFrame(std::static_pointer_cast<const DecodedFrame>(frame));
    };
    page_->onCursor = [view](const std::string& cursor) { view->SetCursorKind(cursor); };
    page_->putOnClipboard = [view](const std::string& text) { return view->PutOnClipboard(text); };
    page_->clipboardText = [view] { return view->ClipboardTextForPage(); };
    page_->showDialog = [view](const DialogRequest& request, DialogDone done) {
        view->ShowDialog(request, std::move(done));
    };
    page_->closeDialog = [view] { view->CloseDialog(); };
    view_->SetAcceleratorKeyHandler([this](UINT message, unsigned virtualKey, LPARAM lParam) {
        return OfferAcceleratorKey(message, virtualKey, lParam);
    });
}

Controller::~Controller() {
    Close();
}

HRESULT Controller::put_IsVisible(BOOL isVisible) {
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    visible_ = !!isVisible;
    view_->SetVisible(visible_);
    // A hidden view costs nothing: no frames are produced for it.
    page_->SetScreencast(visible_);
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    bounds_ = bounds;
    view_->SetBounds(bounds);
    UpdateViewport();
    return S_OK;
}

HRESULT Controller::put_ZoomFactor(double zoomFactor) {
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // Accepts values above 0 up to and including 10. The negated comparison also turns away NaN,
    // which a plain "<= 0" test would let through.
    if (!(zoomFactor > 0.0) || zoomFactor > 10.0) {
        return E_INVALIDARG;
    }
    zoom_ = zoomFactor;
    view_->SetZoom(zoom_);
    UpdateViewport();
    return S_OK;
}

// Bounds of 10, 20, 810, 620 give the page 800 by 600. Empty or inverted bounds are not sent, so
// the page keeps its last viewport.
void Controller::UpdateViewport() {
    int width = bounds_.right - bounds_.left;
    int height = bounds_.bottom - bounds_.top;
    if (width > 0 && height > 0) {
        page_->SetViewport(width, height, zoom_);
    }
}

HRESULT Controller::get_ZoomFactor(double* zoomFactor) {
    if (!zoomFactor) {
        return E_POINTER;
    }
    *zoomFactor = zoom_;
    return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON /*reason*/) {
    if (closed_) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    view_->Focus();
    return S_OK;
}

HRESULT
Controller::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                      EventRegistrationToken* token) {
    return acceleratorKeyPressed_.Add(handler, token);
}

bool Controller::OfferAcceleratorKey(UINT message, unsigned virtualKey, LPARAM lParam) {
    if (closed_ || acceleratorKeyPressed_.Empty()) {
        return false;
    }
    // Stands for WM_KEYDOWN and whatever else the switch does not name.
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    switch (message) {
    case WM_KEYUP:
        kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
        break;
    case WM_SYSKEYDOWN:
        kind = COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
        break;
    case WM_SYSKEYUP:
        kind = COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
        break;
    default:
        break;
    }
    // A handler may close and release this controller (closing a tab by its shortcut).
    ComPtr<Controller> self(this);
    // Key messages carry their repeat count, scan code and flags in the low 32 bits of lParam, so
    // the narrowing loses none of them.
    auto args = MakeCom<AcceleratorKeyArgs>(kind, virtualKey, static_cast<INT>(lParam));
    acceleratorKeyPressed_.Invoke(static_cast<ICoreWebView2Controller*>(this), args.Get());
    return args->Handled();
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** coreWebView2) {
    if (!coreWebView2) {
        return E_POINTER;
    }
    return webView_.CopyTo(coreWebView2);
}

HRESULT Controller::Close() {
    if (closed_) {
        return S_OK;
    }
    // Set before the page closes, so a call that comes back in meanwhile returns early. The final
    // release and the destructor both end here too, and the later one does nothing.
    closed_ = true;
    acceleratorKeyPressed_.Clear();
    page_->Close();
    view_.reset();
    return S_OK;
}

} // namespace rt
