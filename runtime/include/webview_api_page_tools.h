// The engine contract, continued: the page tools a browser builds its own chrome around, the
// context menu's request and find in page. Included by webview_api.h at its end, after the view
// interfaces these extend; never included alone.
#pragma once

// What the user asked a context menu for: the element under the pointer, or the selection.
// A link is no kind of its own: a link target has a link address, whatever its kind.
typedef enum COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND {
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE = 0,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE = 1,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT = 2,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_AUDIO = 3,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO = 4,
} COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND;

QB_ENGINE_INTERFACE(ICoreWebView2_11, 0xffc1a578, 0xebda, 0x4e15, 0xb5, 0xc6, 0x34, 0x29, 0x14, 0xe0, 0x35, 0x90)
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuTarget, 0x9f9d76c6, 0xc394, 0x43e9, 0x90, 0x4b, 0x0f, 0xa8, 0x4b, 0x71, 0xf1, 0x40)
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuRequestedEventArgs, 0x6b72fba0, 0xe8da, 0x48da, 0xa1, 0xc8, 0x18, 0xc2, 0xf4, 0x73, 0x6d, 0x60)
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuRequestedEventHandler, 0x37e93648, 0xa754, 0x4730, 0x91, 0x23, 0xd9, 0xec, 0x89, 0x18, 0xc5, 0x13)
QB_ENGINE_INTERFACE(ICoreWebView2_17, 0xcb4c821c, 0x5ec0, 0x4d2a, 0x92, 0x82, 0x8e, 0x7a, 0xab, 0x24, 0x26, 0x3e)
QB_ENGINE_INTERFACE(ICoreWebView2FindResultChangedEventArgs, 0xbd9220bf, 0x327a, 0x48a5, 0xa8, 0x74, 0x44, 0xc6, 0xb9, 0x20, 0xb9, 0x63)
QB_ENGINE_INTERFACE(ICoreWebView2FindResultChangedEventHandler, 0x66835fee, 0x209c, 0x41c5, 0xb8, 0xec, 0x73, 0x75, 0x0f, 0xcd, 0x37, 0x63)

QB_HANDLER(ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2* sender,
           ICoreWebView2ContextMenuRequestedEventArgs* args);
QB_HANDLER(ICoreWebView2FindResultChangedEventHandler, ICoreWebView2* sender,
           ICoreWebView2FindResultChangedEventArgs* args);

// Named for the engine version that brought the context menu event; it extends the newest view
// interface of this contract, as every addition to the view does.
struct ICoreWebView2_11 : public ICoreWebView2_16 {
    // Raised on the GUI thread when the user asks for a context menu in the page or one of its
    // frames, of any site (a right-click, the context-menu key, Shift+F10), and the document did
    // not take the request for itself (its contextmenu listener called preventDefault). The
    // engine shows no menu of its own: the host builds one from the target, or shows none.
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(
        ICoreWebView2ContextMenuRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;
};

// Find in page: the view searches the text of its page and of the page's frames of the same
// origin, case-insensitively, highlights every match (the current one apart from the rest) and
// scrolls the current one into view. The page's own scripts neither see nor change the search.
// Every call but StopFind raises FindResultChanged once, later and in the order of the calls, so
// the last result raised answers the last call.
struct ICoreWebView2_17 : public ICoreWebView2_11 {
    // Searches for text anew; the first match becomes the current one. Empty text finds nothing.
    virtual HRESULT STDMETHODCALLTYPE StartFind(LPCWSTR text) = 0;
    // Makes the match after (before) the current one current, wrapping around at the end (the
    // start); searches again first when the page's text changed since.
    virtual HRESULT STDMETHODCALLTYPE FindNext() = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPrevious() = 0;
    // Ends the search and takes its highlights away.
    virtual HRESULT STDMETHODCALLTYPE StopFind() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FindResultChanged(
        ICoreWebView2FindResultChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FindResultChanged(EventRegistrationToken token) = 0;
};

// What lay under the pointer (or had the focus) when a context menu was asked for. Addresses are
// absolute; an address or selection the page made too large to carry is reported as absent.
struct ICoreWebView2ContextMenuTarget : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* kind) = 0;
    // A text field, a text area or editable content.
    virtual HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* isEditable) = 0;
    // The address of the page the menu was asked for on.
    virtual HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* hasLinkUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* uri) = 0;
    // The image's, video's or audio's source address.
    virtual HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* hasSourceUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* uri) = 0;
    // The selected text: the page's selection, or a text field's selected part.
    virtual HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* hasSelection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* selectionText) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventArgs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(
        ICoreWebView2ContextMenuTarget** target) = 0;
    // Where the menu belongs, in the view's client pixels.
    virtual HRESULT STDMETHODCALLTYPE get_Location(POINT* location) = 0;
};

// What a find call found. A page the search cannot reach (none shown yet, or its renderer gone)
// reports no matches.
struct ICoreWebView2FindResultChangedEventArgs : public IUnknown {
    // Matches on the page, at most COREWEBVIEW2_MAX_FIND_MATCHES.
    virtual HRESULT STDMETHODCALLTYPE get_MatchCount(UINT32* matchCount) = 0;
    // The current match, counted from 0; -1 when there is none.
    virtual HRESULT STDMETHODCALLTYPE get_ActiveMatchIndex(INT32* activeMatchIndex) = 0;
};

// The most matches a search counts and highlights; the rest of a page past them goes unmatched.
inline constexpr UINT32 COREWEBVIEW2_MAX_FIND_MATCHES = 10000;

// The engine's own editing commands for a context menu request: the host that shows a menu of
// its own picks one by name ("cut", "copy", "paste", "selectAll") and the engine carries it out
// on the request's target, in the frame the request came from, with the Windows clipboard.
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuItem, 0x6190c5ae, 0xa16b, 0x4d05, 0xb9, 0x02, 0x50, 0xf9, 0xdb, 0x46, 0x31, 0x30)
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuItemCollection, 0x5e268a57, 0x22fb, 0x4cb8, 0xa9, 0x9c, 0x9a, 0x26, 0x63, 0x7a, 0x2f, 0x41)
QB_ENGINE_INTERFACE(ICoreWebView2ContextMenuRequestedEventArgs2, 0x940dc1b6, 0x03fc, 0x4bc4, 0x83, 0x0a, 0x6c, 0x81, 0x60, 0x11, 0xcd, 0xd5)

struct ICoreWebView2ContextMenuItem : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) = 0;
    // What SelectedCommandId takes to carry the item out.
    virtual HRESULT STDMETHODCALLTYPE get_CommandId(INT32* commandId) = 0;
    // Whether the command can act on the target: Cut and Copy need a selection, Cut and Paste a
    // text field.
    virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* isEnabled) = 0;
};

struct ICoreWebView2ContextMenuItemCollection : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                                      ICoreWebView2ContextMenuItem** item) = 0;
};

struct ICoreWebView2ContextMenuRequestedEventArgs2
    : public ICoreWebView2ContextMenuRequestedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE
    get_MenuItems(ICoreWebView2ContextMenuItemCollection** items) = 0;
    // Set by the handler before it returns: once it has, the engine carries out the item of
    // that id (an enabled one; others are ignored). -1, the default, carries out nothing.
    virtual HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 commandId) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* commandId) = 0;
};
