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

// OnContextMenuReport fills the public fields before any handler sees the object; the host gets
// only the interface's getters. An empty string stands for an absent value, so the Has getters
// need no flags of their own, and the text getters answer S_OK with an empty string when there is
// nothing to give.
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
        // The temporary pointer below adds a reference and Detach passes it to the caller, who
        // must release it. Each call hands out the same target.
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
    // Looked up with find because the report is const: operator[] must not be used there for a key
    // that may be missing.
    auto field = report.find(name);
    if (field == report.end() || !field->is_string()) {
        return {};
    }
    std::wstring text = Widen(field->get_ref<const std::string&>());
    // Measured in wide characters after the conversion, with exactly 1048576 still accepted.
    // Longer text is dropped whole, since a cut address would lead somewhere else.
    return text.size() <= kMostChars ? text : std::wstring();
}

// An address the host may open: web, file and data addresses and the like, never a script.
std::wstring AddressField(const nlohmann::json& report, const char* name) {
    std::wstring address = TextField(report, name);
    // Without a colon, find gives npos and the scheme becomes the whole text. The equal sizes
    // tested below therefore mean that there is no scheme, which turns away "a/b.html" as well as
    // empty text. "JavaScript:x" is caught after lowercasing.
    std::wstring scheme = address.substr(0, address.find(L':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::towlower);
    if (scheme == L"javascript" || scheme.size() == address.size()) {
        return {};
    }
    return address;
}

// Scales a page coordinate by the zoom to the view's pixels: 100.5 at zoom 1.5 is 150.75 and
// rounds to 151. A missing or non-numeric field gives 0, the view's edge.
LONG Coordinate(const nlohmann::json& report, const char* name, double zoom) {
    auto field = report.find(name);
    if (field == report.end() || !field->is_number()) {
        return 0;
    }
    double value = field->get<double>() * zoom;
    // The product can overflow even when the field was finite, as 1e308 at zoom 2 does. Clamping
    // before the rounding keeps the result within a LONG.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<LONG>(std::lround(std::clamp(value, -kMostCoordinate, kMostCoordinate)));
}

} // namespace

void Page::OnContextMenuReport(const nlohmann::json& report) {
    // With no handler registered nobody would see the menu request, so no target is built.
    if (!report.is_object() || contextMenuRequested.Empty()) {
        return;
    }
    auto target = MakeCom<ContextMenuTarget>();
    std::string kind = report.value("kind", std::string());
    // An unknown or missing kind leaves the target at its initial PAGE, which the selection may
    // still change below.
    if (kind == "image") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE;
    } else if (kind == "video") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO;
    } else if (kind == "audio") {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_AUDIO;
    }
    auto editable = report.find("editable");
    // The type is tested before get<bool>, which throws on anything but a boolean; a report with 1
    // here counts as not editable.
    target->editable = editable != report.end() && editable->is_boolean() && editable->get<bool>();
    // Taken from this Page's own state and not from the report, so a report cannot name a
    // different page.
    target->page = source_;
    target->link = AddressField(report, "link");
    target->source = AddressField(report, "source");
    target->selection = TextField(report, "selection");
    // Must follow the bounded read of the selection: one that was too long is empty by now and
    // leaves the kind at PAGE. An image keeps its kind even with text selected, and the host can
    // still read that selection.
    if (target->kind == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE && !target->selection.empty()) {
        target->kind = COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT;
    }
    POINT location{Coordinate(report, "x", zoom_), Coordinate(report, "y", zoom_)};
    auto args = MakeCom<ContextMenuArgs>(target, location);
    // Raised last, with the target complete. The local args pointer keeps the object alive through
    // the handlers; one that builds its menu later needs its own reference.
    contextMenuRequested.Invoke(Sender().Get(), args.Get());
}

} // namespace rt
