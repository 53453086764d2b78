// The engine contract, continued: the page written to a file, as a PDF or as the page itself.
// Included by webview_api.h at its end, after the view interfaces these extend; never included
// alone.
#pragma once

typedef enum COREWEBVIEW2_PRINT_ORIENTATION {
    COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT = 0,
    COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE = 1,
} COREWEBVIEW2_PRINT_ORIENTATION;

// How a saved page is kept: one archive file with everything the page showed (its images,
// styles and frames), or the document's markup alone.
typedef enum COREWEBVIEW2_SAVE_PAGE_KIND {
    COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE = 0,
    COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY = 1,
} COREWEBVIEW2_SAVE_PAGE_KIND;

QB_ENGINE_INTERFACE(ICoreWebView2_7, 0x7fed6cc8, 0x907e, 0x47ed, 0xac, 0x87, 0xe4, 0xd0, 0x7e, 0xbc, 0x74, 0x91)
QB_ENGINE_INTERFACE(ICoreWebView2PrintSettings, 0x89b31ab7, 0xefa2, 0x47df, 0x90, 0x8f, 0xc1, 0x8b, 0x90, 0x50, 0x54, 0x3a)
QB_ENGINE_INTERFACE(ICoreWebView2Environment6, 0x3d44b98e, 0x8f72, 0x439c, 0x94, 0x70, 0xe4, 0x47, 0xf5, 0x67, 0xa1, 0xe7)
QB_ENGINE_INTERFACE(ICoreWebView2PrintToPdfCompletedHandler, 0x395ce152, 0x34de, 0x4558, 0x9c, 0x02, 0x31, 0x52, 0xb9, 0xee, 0x27, 0x56)
QB_ENGINE_INTERFACE(ICoreWebView2_40, 0x5b42e470, 0x718d, 0x4462, 0x92, 0xee, 0x5e, 0xe7, 0x62, 0x24, 0x63, 0x73)
QB_ENGINE_INTERFACE(ICoreWebView2SavePageCompletedHandler, 0xfc849d90, 0x9e66, 0x44fe, 0x8a, 0x46, 0x92, 0xab, 0x69, 0x6e, 0x90, 0x56)

// errorCode: S_OK when the file was written; else why not (the file system's error as an
// HRESULT, or a failure of the page or the engine). isSuccessful: the file holds the page.
QB_HANDLER(ICoreWebView2PrintToPdfCompletedHandler, HRESULT errorCode, BOOL isSuccessful);
QB_HANDLER(ICoreWebView2SavePageCompletedHandler, HRESULT errorCode, BOOL isSuccessful);

// How the page is laid out on paper. Lengths are in inches. The page's own print styles apply
// on top: a size its @page rule gives wins over the page size here.
struct ICoreWebView2PrintSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    get_Orientation(COREWEBVIEW2_PRINT_ORIENTATION* orientation) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION orientation) = 0;
    // 0.1 to 2.0; 1.0 by default. Others are refused (E_INVALIDARG).
    virtual HRESULT STDMETHODCALLTYPE get_ScaleFactor(double* scaleFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ScaleFactor(double scaleFactor) = 0;
    // Greater than 0; 8.5 by 11 by default.
    virtual HRESULT STDMETHODCALLTYPE get_PageWidth(double* pageWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PageWidth(double pageWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageHeight(double* pageHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PageHeight(double pageHeight) = 0;
    // 0 or more, and less than the page leaves; 0.4 by default.
    virtual HRESULT STDMETHODCALLTYPE get_MarginTop(double* marginTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginTop(double marginTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginBottom(double* marginBottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginBottom(double marginBottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginLeft(double* marginLeft) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginLeft(double marginLeft) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MarginRight(double* marginRight) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MarginRight(double marginRight) = 0;
    // Background colours and images; FALSE by default, as paper printing has it.
    virtual HRESULT STDMETHODCALLTYPE get_ShouldPrintBackgrounds(BOOL* printBackgrounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintBackgrounds(BOOL printBackgrounds) = 0;
    // The title and address at the top of each page, the date and page number at the bottom;
    // FALSE by default.
    virtual HRESULT STDMETHODCALLTYPE
    get_ShouldPrintHeaderAndFooter(BOOL* printHeaderAndFooter) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldPrintHeaderAndFooter(BOOL printHeaderAndFooter) = 0;
};

struct ICoreWebView2Environment6 : public ICoreWebView2Environment10 {
    // Print settings with their defaults, for PrintToPdf.
    virtual HRESULT STDMETHODCALLTYPE
    CreatePrintSettings(ICoreWebView2PrintSettings** printSettings) = 0;
};

struct ICoreWebView2_7 : public ICoreWebView2_21 {
    // Writes the page as it would print (its print styles applied) to a PDF file at the absolute
    // path resultFilePath, later, and then calls the handler. printSettings null: the defaults.
    // The file at the path is replaced only once the whole document is written; a failure leaves
    // whatever was there before. E_INVALIDARG for an empty or relative path, or a handler that
    // is null.
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(
        LPCWSTR resultFilePath, ICoreWebView2PrintSettings* printSettings,
        ICoreWebView2PrintToPdfCompletedHandler* handler) = 0;
};

struct ICoreWebView2_40 : public ICoreWebView2_7 {
    // Writes the page as it is now to resultFilePath, as PrintToPdf writes its file: as a
    // single-file web archive (MIME HTML) or as the document's markup in UTF-8.
    virtual HRESULT STDMETHODCALLTYPE SavePage(LPCWSTR resultFilePath,
                                               COREWEBVIEW2_SAVE_PAGE_KIND kind,
                                               ICoreWebView2SavePageCompletedHandler* handler) = 0;
    // Fetches the http(s) address uri as the page would (with its cookies, through its cache)
    // and writes the response's body to resultFilePath, as SavePage writes its file. A response
    // that is no success (a status outside 200 to 299) or a failed fetch writes nothing.
    // E_INVALIDARG for an address of another scheme.
    virtual HRESULT STDMETHODCALLTYPE SaveUri(LPCWSTR uri, LPCWSTR resultFilePath,
                                              ICoreWebView2SavePageCompletedHandler* handler) = 0;
};
