// The context menu request: what the engine helper saw under the pointer, checked and bounded,
// raised to the host as its target.
#include "page/page_private.h"

#include "browser/launcher.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// Far beyond any real address or selection; the helper keeps within it, a page that reaches
// the binding some other way may not.
constexpr size_t kMostChars = 1u << 20;
// Coordinates past this are nothing a view shows.
constexpr double kMostCoordinate = 1 << 20;

class ContextMenuTarget : public ComObject<ICoreWebView2ContextMenuTarget> {
public:
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    bool editable = false;
    std::wstring page;
    std::wstring link;
    std::wstring source;
    std::wstring selection;

    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* out) override { return Flag(editable, out); }
    HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* out) override { return CopyOut(page, out); }
    HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* out) override {
        return Flag(!link.empty(), out);
    }
    HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* out) override { return CopyOut(link, out); }
    HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* out) override {
        return Flag(!source.empty(), out);
    }
    HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* out) override { return CopyOut(source, out); }
    HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* out) override {
        return Flag(!selection.empty(), out);
    }
    HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* out) override {
        return CopyOut(selection, out);
    }

private:
    static HRESULT Flag(bool value, BOOL* out) {
        if (!out) {
            return E_POINTER;
        }
        *out = value ? TRUE : FALSE;
        return S_OK;
    }
};

class ContextMenuArgs : public ComObject<ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    ContextMenuArgs(ComPtr<ContextMenuTarget> target, POINT location)
        : target_(std::move(target)), location_(location) {}
    HRESULT STDMETHODCALLTYPE
    get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) override {
        if (!target) {
            return E_POINTER;
        }
        *target = ComPtr<ICoreWebView2ContextMenuTarget>(target_.Get()).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Location(POINT* location) override {
        if (!location) {
            return E_POINTER;
        }
        *location = location_;
        return S_OK;
    }

private:
    ComPtr<ContextMenuTarget> target_;
    POINT location_;
};

// The text of a field of the report: empty when it is missing, not text, or too long.
std::wstring TextField(const nlohmann::json& report, const char* name) {
    auto field = report.find(name);
    if (field == report.end() || !field->is_string()) {
        return {};
    }
    std::wstring text = Widen(field->get_ref<const std::string&>());
    return text.size() <= kMostChars ? text : std::wstring();
}

// An address the host may open: web, file and data addresses and the like, never a script.
std::wstring AddressField(const nlohmann::json& report, const char* name) {
    std::wstring address = TextField(report, name);
    std::wstring scheme = address.substr(0, address.find(L':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::towlower);
    if (scheme == L"javascript" || scheme.size() == address.size()) {
        return {};
    }
    return address;
}

// A coordinate of the report in CSS pixels, 0 when it is missing or no number.
double Coordinate(const nlohmann::json& report, const char* name) {
    auto field = report.find(name);
    if (field == report.end() || !field->is_number()) {
        return 0;
    }
    double value = field->get<double>();
    return std::isfinite(value) ? std::clamp(value, -kMostCoordinate, kMostCoordinate) : 0;
}

LONG ViewPixels(double cssPixels, double zoom) {
    double value = cssPixels * zoom;
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<LONG>(std::lround(std::clamp(value, -kMostCoordinate, kMostCoordinate)));
}

// Frames held in frames further than this are nothing a page shows; their requests are dropped.
constexpr int kMostFrameDepth = 32;

} // namespace

void Page::OnContextMenuReport(const nlohmann::json& report, const std::string& sessionId,
                               const std::string& frameId) {
    if (!report.is_object() || contextMenuRequested.Empty()) {
        return;
    }
    auto target = MakeCom<ContextMenuTarget>();
    std::string kind = report.value("kind", std::string());
    if (kind == "image") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE;
    } else if (kind == "video") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO;
    } else if (kind == "audio") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_AUDIO;
    }
    auto editable = report.find("editable");
    target->editable = editable != report.end() && editable->is_boolean() && editable->get<bool>();
    target->page = source_;
    target->link = AddressField(report, "link");
    target->source = AddressField(report, "source");
    target->selection = TextField(report, "selection");
    if (target->kind == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE && !target->selection.empty()) {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT;
    }
    double x = Coordinate(report, "x");
    double y = Coordinate(report, "y");
    auto raise = [target](Page& page, double x, double y) {
        if (page.closed_) {
            return;
        }
        POINT location{ViewPixels(x, page.zoom_), ViewPixels(y, page.zoom_)};
        auto args = MakeCom<ContextMenuArgs>(target, location);
        page.contextMenuRequested.Invoke(page.Sender().Get(), args.Get());
    };
    if (sessionId.empty() && (frameId.empty() || frameId == targetId_)) {
        raise(*this, x, y);
        return;
    }
    // The frame reported where the request was in its own viewport; the view's point is further
    // by where that viewport sits. A frame that went meanwhile takes its request with it.
    std::weak_ptr<Page> self = weak_from_this();
    FrameOffset(sessionId, frameId, 0, [self, raise, x, y](bool ok, double dx, double dy) {
        if (auto page = self.lock(); page && ok) {
            raise(*page, x + dx, y + dy);
        }
    });
}

void Page::FrameOffset(const std::string& sessionId, const std::string& frameId, int depth,
                       std::function<void(bool ok, double x, double y)> done) {
    cdp::Session* session = session_.get();
    std::string top = targetId_;
    if (!sessionId.empty()) {
        auto frame = frames_.find(sessionId);
        if (frame == frames_.end()) {
            done(false, 0, 0);
            return;
        }
        session = frame->second.session.get();
        top = frame->second.targetId;
    }
    if (frameId == top) {
        if (sessionId.empty()) {
            done(true, 0, 0);
        } else {
            // A frame of another site: the element holding it is in the page's documents.
            FrameOffset({}, frameId, depth + 1, std::move(done));
        }
        return;
    }
    if (depth > kMostFrameDepth) {
        done(false, 0, 0);
        return;
    }
    // The holding element's content box, in the pixels of the session's top frame: frames
    // between them and their scrolling are in it already.
    std::weak_ptr<Page> self = weak_from_this();
    cdp::DOMGetFrameOwner(
        *session, frameId, [self, sessionId, top, depth, done](const cdp::Reply& owner) {
            auto page = self.lock();
            int node = owner.ok ? owner.result.value("backendNodeId", 0) : 0;
            if (!page || page->closed_ || node == 0) {
                done(false, 0, 0);
                return;
            }
            cdp::Session* session = page->session_.get();
            if (!sessionId.empty()) {
                auto frame = page->frames_.find(sessionId);
                if (frame == page->frames_.end()) {
                    done(false, 0, 0);
                    return;
                }
                session = frame->second.session.get();
            }
            cdp::DOMGetBoxModel(
                *session, node, [self, sessionId, top, depth, done](const cdp::Reply& box) {
                    auto page = self.lock();
                    const nlohmann::json* content = nullptr;
                    if (box.ok && box.result.contains("model") && box.result["model"].is_object() &&
                        box.result["model"].contains("content")) {
                        content = &box.result["model"]["content"];
                    }
                    if (!page || page->closed_ || !content || !content->is_array() ||
                        content->size() < 2 || !(*content)[0].is_number() ||
                        !(*content)[1].is_number()) {
                        done(false, 0, 0);
                        return;
                    }
                    double x = (*content)[0].get<double>();
                    double y = (*content)[1].get<double>();
                    if (!std::isfinite(x) || !std::isfinite(y)) {
                        done(false, 0, 0);
                        return;
                    }
                    page->FrameOffset(
                        sessionId, top, depth + 1,
                        [done, x, y](bool ok, double dx, double dy) { done(ok, x + dx, y + dy); });
                });
        });
}

} // namespace rt
