// The context menu request: what the engine helper saw under the pointer, checked and bounded,
// raised to the host as its target.
#include "page/page_private.h"

#include "browser/launcher.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace rt {

namespace {

// Far beyond any real address or selection; the helper keeps within it, a page that reaches
// the binding some other way may not.
constexpr size_t kMostChars = 1u << 20;
// Coordinates past this are nothing a view shows.
constexpr double kMostCoordinate = 1 << 20;

// What the host learns about the clicked spot. OnContextMenuReport fills the public fields before
// any handler sees the object. The Has getters go by emptiness, so an address that was dropped as
// unsuitable reads as no address at all.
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

// The engine's editing commands, by the names hosts pick them by; an item's command id is its
// place here.
constexpr const char* kMenuCommands[] = {"cut", "copy", "paste", "selectAll"};

// One entry of the menu. Its id is the number the host hands back through put_SelectedCommandId to
// pick it.
class MenuItem : public ComObject<ICoreWebView2ContextMenuItem> {
public:
    MenuItem(std::wstring name, INT32 id, bool enabled)
        : name_(std::move(name)), id_(id), enabled_(enabled) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return CopyOut(name_, name); }
    HRESULT STDMETHODCALLTYPE get_CommandId(INT32* id) override {
        if (!id) {
            return E_POINTER;
        }
        *id = id_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* enabled) override {
        if (!enabled) {
            return E_POINTER;
        }
        *enabled = enabled_ ? TRUE : FALSE;
        return S_OK;
    }

private:
    std::wstring name_;
    INT32 id_;
    bool enabled_;
};

class MenuItems : public ComObject<ICoreWebView2ContextMenuItemCollection> {
public:
    std::vector<ComPtr<MenuItem>> items;
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = static_cast<UINT32>(items.size());
        return S_OK;
    }
    // The temporary smart pointer takes a reference and Detach passes it to the caller, who has to
    // release it. On a bad index the caller finds null in the out pointer.
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                              ICoreWebView2ContextMenuItem** item) override {
        if (!item) {
            return E_POINTER;
        }
        *item = nullptr;
        if (index >= items.size()) {
            return E_INVALIDARG;
        }
        *item = ComPtr<ICoreWebView2ContextMenuItem>(items[index].Get()).Detach();
        return S_OK;
    }
};

// Used twice, once to mark the items shown and once to check the host's pick, so the two cannot
// disagree. Paste depends only on the target being editable; the clipboard is looked at when the
// command runs.
bool CommandEnabled(const std::string& name, const ContextMenuTarget& target) {
    bool selected = !target.selection.empty();
    if (name == "cut") {
        return target.editable && selected;
    }
    if (name == "copy") {
        return selected;
    }
    if (name == "paste") {
        return target.editable;
    }
    // Of the names in kMenuCommands only selectAll gets here, and it is always enabled.
    return true;
}

// The event's arguments: they offer the target, the point and the menu items, and keep the host's
// pick until the event has been raised.
class ContextMenuArgs : public ComObject<ICoreWebView2ContextMenuRequestedEventArgs2,
                                         ICoreWebView2ContextMenuRequestedEventArgs> {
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
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
        if (!out) {
            return E_POINTER;
        }
        // Built afresh on each call, with ids counted from 0 in the order of kMenuCommands. For a
        // target that is not editable and has no selection, only selectAll, id 3, is enabled.
        auto items = MakeCom<MenuItems>();
        INT32 id = 0;
        for (const char* name : kMenuCommands) {
            items->items.push_back(
                MakeCom<MenuItem>(Widen(name), id++, CommandEnabled(name, *target_.Get())));
        }
        *out = ComPtr<ICoreWebView2ContextMenuItemCollection>(items.Get()).Detach();
        return S_OK;
    }
    // Takes any number without complaint; SelectedCommand decides later whether it means anything.
    HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 id) override {
        selected_ = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* id) override {
        if (!id) {
            return E_POINTER;
        }
        *id = selected_;
        return S_OK;
    }
    // The enabled command the handler picked; "" for none.
    std::string SelectedCommand() const {
        constexpr INT32 count = static_cast<INT32>(std::size(kMenuCommands));
        // The range tests have to come first because the id is used as an array index. The initial
        // -1 fails them and so means no pick; id 1 (copy) without a selection passes them but is
        // turned down as disabled.
        if (selected_ < 0 || selected_ >= count ||
            !CommandEnabled(kMenuCommands[selected_], *target_.Get())) {
            return {};
        }
        return kMenuCommands[selected_];
    }

private:
    ComPtr<ContextMenuTarget> target_;
    POINT location_;
    INT32 selected_ = -1;
};

// The text of a field of the report: empty when it is missing, not text, or too long.
std::wstring TextField(const nlohmann::json& report, const char* name) {
    // The report must be a JSON object by now, which OnContextMenuReport checks before it reads
    // any field.
    auto field = report.find(name);
    if (field == report.end() || !field->is_string()) {
        return {};
    }
    std::wstring text = Widen(field->get_ref<const std::string&>());
    // The length is counted after widening. A text over the limit is dropped whole, not cut, so
    // the host never gets part of an address or selection.
    return text.size() <= kMostChars ? text : std::wstring();
}

// An address the host may open: web, file and data addresses and the like, never a script.
std::wstring AddressField(const nlohmann::json& report, const char* name) {
    std::wstring address = TextField(report, name);
    // Without a colon, find gives npos and the scheme becomes the whole text, so equal sizes below
    // mean there is no scheme; an empty address is caught the same way. Lowering the case first
    // makes "JavaScript:" match too.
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
    // The finite test comes before the clamp because clamp would let NaN through.
    return std::isfinite(value) ? std::clamp(value, -kMostCoordinate, kMostCoordinate) : 0;
}

// Scales by the zoom and rounds to whole pixels: 100.4 at zoom 1.5 is 150.6 and gives 151. The
// clamp is repeated because adding frame offsets and multiplying can leave the earlier bounds, and
// it keeps the result within what a LONG holds.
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

// Builds the target from the report, finds the point in the view, raises the event, then runs the
// command the host picked. A request from the page's top frame is raised before this returns; one
// from another frame waits for FrameOffset. With no handler registered, nothing is built.
void Page::OnContextMenuReport(const nlohmann::json& report, const MenuSource& source) {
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
    // The type test guards the read, since get<bool> throws on a value that is not a boolean.
    target->editable = editable != report.end() && editable->is_boolean() && editable->get<bool>();
    // The page's address comes from the runtime's own state, not from the report.
    target->page = source_;
    target->link = AddressField(report, "link");
    target->source = AddressField(report, "source");
    target->selection = TextField(report, "selection");
    // Only a plain page target turns into selected text. An image, video or audio element keeps
    // its kind, and the selection can still be read from the target.
    if (target->kind == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE && !target->selection.empty()) {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT;
    }
    double x = Coordinate(report, "x");
    double y = Coordinate(report, "y");
    // Shared by the immediate and the delayed path. It captures the target by smart pointer, so
    // the target outlives this call while frame offsets are being fetched.
    auto raise = [target, source](Page& page, double x, double y) {
        if (page.closed_) {
            return;
        }
        POINT location{ViewPixels(x, page.zoom_), ViewPixels(y, page.zoom_)};
        auto args = MakeCom<ContextMenuArgs>(target, location);
        page.contextMenuRequested.Invoke(page.Sender().Get(), args.Get());
        // Read as soon as the handlers return, so a pick made after that has no effect. A handler
        // may also have closed the page, hence the second closed_ test.
        std::string command = args->SelectedCommand();
        if (!command.empty() && !page.closed_) {
            page.RunMenuCommand(command, Narrow(target->selection), source);
        }
    };
    // An empty session id stands for the page's own session. In its top frame the reported point
    // is already relative to the view.
    if (source.sessionId.empty() && source.frameId == targetId_) {
        raise(*this, x, y);
        return;
    }
    // The frame reported where the request was in its own viewport; the view's point is further
    // by where that viewport sits. A frame that went meanwhile takes its request with it.
    std::weak_ptr<Page> self = weak_from_this();
    FrameOffset(source.sessionId, source.frameId, 0,
                [self, raise, x, y](bool ok, double dx, double dy) {
                    if (auto page = self.lock(); page && ok) {
                        raise(*page, x + dx, y + dy);
                    }
                });
}

// Walks outwards from a frame to the page's top frame and adds up where each holding element sits.
// Take a frame at (10, 20) inside a frame of another session, itself at (100, 50) in the page: the
// first box is found in the inner session, the second in the parent session, and the top frame
// ends the walk with (0, 0), so done gets (110, 70). A failed step reports false with zeros.
void Page::FrameOffset(const std::string& sessionId, const std::string& frameId, int depth,
                       std::function<void(bool ok, double x, double y)> done) {
    cdp::Session* session = session_.get();
    std::string top = targetId_;
    std::string parent;
    if (!sessionId.empty()) {
        auto frame = frames_.find(sessionId);
        // The frame's session may have gone since the request or since the previous step, and then
        // there is nothing left to measure.
        if (frame == frames_.end()) {
            done(false, 0, 0);
            return;
        }
        session = frame->second.session.get();
        top = frame->second.targetId;
        parent = frame->second.parentSessionId;
    }
    // Moving to a parent session and moving to a session's top frame each count as a step, so the
    // walk ends even if the recorded parents formed a loop.
    if (depth > kMostFrameDepth) {
        done(false, 0, 0);
        return;
    }
    if (frameId == top) {
        if (sessionId.empty()) {
            done(true, 0, 0);
        } else {
            // A frame of another site: the element holding it is in the documents of the session
            // it attached under.
            FrameOffset(parent, frameId, depth + 1, std::move(done));
        }
        return;
    }
    // The holding element's content box, in the pixels of the session's top frame: frames
    // between them and their scrolling are in it already.
    std::weak_ptr<Page> self = weak_from_this();
    cdp::DOMGetFrameOwner(
        *session, frameId, [self, sessionId, top, depth, done](const cdp::Reply& owner) {
            // The page may have gone or closed before the reply came, so it is held weakly and
            // checked again. A node id of 0 stands for no answer.
            auto page = self.lock();
            int node = owner.ok ? owner.result.value("backendNodeId", 0) : 0;
            if (!page || page->closed_ || node == 0) {
                done(false, 0, 0);
                return;
            }
            // Looked up again rather than captured, because the frame and its session may have
            // been removed while the reply was under way.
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
                    // The shape is checked before anything is read. The content quad lists its
                    // corners as x, y pairs, so the first two numbers are enough to give its first
                    // corner.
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
                    // Goes on from the top frame of the same session. This box is added as the
                    // results come back, so every level adds only its own offset.
                    page->FrameOffset(
                        sessionId, top, depth + 1,
                        [done, x, y](bool ok, double dx, double dy) { done(ok, x + dx, y + dy); });
                });
        });
}

// Carries out the picked command in the frame the request came from. The selection is the text
// reported with the request, not what is selected by now.
void Page::RunMenuCommand(const std::string& name, const std::string& selection,
                          const MenuSource& source) {
    cdp::Session* session = session_.get();
    if (!source.sessionId.empty()) {
        auto frame = frames_.find(source.sessionId);
        // The frame may have gone while the handler ran; its command is then dropped and does not
        // fall back to the page's top frame.
        if (frame == frames_.end()) {
            return;
        }
        session = frame->second.session.get();
    }
    // The command acts in the runtime's world of the document that asked, which shares the
    // document's selection and focus; the page's scripts cannot change what it calls.
    std::string expression;
    if (name == "copy" || name == "cut") {
        // The text leaves the field only once it is safe on the clipboard.
        if (!putOnClipboard || !putOnClipboard(selection) || name == "copy") {
            return;
        }
        expression = "document.execCommand('delete')";
    } else if (name == "paste") {
        std::string text = clipboardText ? clipboardText() : std::string();
        // With no text on the clipboard nothing is inserted, so a selection in the field is not
        // replaced by an empty string.
        if (text.empty()) {
            return;
        }
        // Dumping the text as JSON gives a quoted and escaped literal, so quotes and line breaks
        // in it stay part of the string: a"b becomes "a\"b". The replace handler swaps invalid
        // UTF-8 for a replacement character where the default would throw.
        expression =
            "document.execCommand('insertText', false, " +
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            ")";
    } else {
        expression = "document.execCommand('selectAll')";
    }
    // The context id from the report selects the world of the document that asked, and it has to
    // go with that document's own session, which was chosen above.
    cdp::RuntimeEvaluateIn(*session, source.contextId, expression, {});
}

} // namespace rt
