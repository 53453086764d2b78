// The engine contract, continued: the view's back and forward list as a host may keep it (to
// write it into a saved session, or to keep a tab's history while its view is closed). Included
// by webview_api.h at its end; never included alone.
#pragma once

QB_ENGINE_INTERFACE(ICoreWebView2NavigationEntries, 0x4183ea9d, 0x2d56, 0x4232, 0xb3, 0xb8, 0x9b, 0xdb, 0x7e, 0xeb, 0x63, 0x1b)

// Asked of the view (QueryInterface on its ICoreWebView2); answered by a small object of its own
// that reads the view's list whenever it is asked, for as long as the view lives. The list is
// the one CanGoBack and CanGoForward are read from: the entries the view can go back and forward
// to, oldest first, and which of them is current, as the last read after a change found them,
// with their addresses and titles. A closed view has an empty list.
struct ICoreWebView2NavigationEntries : public IUnknown {
    // UTF-16 JSON {"index": <current, -1 for none>, "entries": [{"url": "...", "title": "..."}]},
    // in memory the caller frees with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationEntries(LPWSTR* json) = 0;
};
