/*
 * Looks up four comctl32 functions at run time and forwards the subclassing calls to them.
 * Whichever function here is called first loads the library and fills one table; later calls only
 * read it, so a failed load is not tried again.
 */
#include "shell/common_controls.h"

namespace {

// A pointer stays null when the library or that export is missing, so each is tested before it is
// called.
struct CommonControls {
    BOOL(WINAPI* init)(const INITCOMMONCONTROLSEX*) = nullptr;
    BOOL(WINAPI* subclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
    LRESULT(WINAPI* defProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    BOOL(WINAPI* remove)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
    bool loaded = false;
};

template <class F> void Find(HMODULE library, const char* name, F* function) {
    *function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// GUI thread only, as the controls are.
const CommonControls& Library() {
    static const CommonControls controls = [] {
        CommonControls c;
        // The handle is never freed, since the pointers kept in the table must stay valid until
        // exit.
        HMODULE library = LoadLibraryW(L"comctl32.dll");
        if (!library)
            return c;
        Find(library, "InitCommonControlsEx", &c.init);
        Find(library, "SetWindowSubclass", &c.subclass);
        Find(library, "DefSubclassProc", &c.defProc);
        Find(library, "RemoveWindowSubclass", &c.remove);
        // Needs all four functions; the wrappers below test only their own pointer, so one missing
        // export does not disable the others.
        c.loaded = c.init && c.subclass && c.defProc && c.remove;
        if (c.init) {
            INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
            c.init(&classes);
        }
        return c;
    }();
    return controls;
}

} // namespace

bool EnsureCommonControls() {
    return Library().loaded;
}

BOOL SubclassControl(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) {
    const CommonControls& c = Library();
    return c.subclass ? c.subclass(window, proc, id, data) : FALSE;
}

LRESULT DefSubclassWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const CommonControls& c = Library();
    return c.defProc ? c.defProc(window, message, wParam, lParam)
                     : DefWindowProcW(window, message, wParam, lParam);
}

BOOL RemoveControlSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) {
    const CommonControls& c = Library();
    return c.remove ? c.remove(window, proc, id) : FALSE;
}
