// The print settings the environment hands out, and how any host's settings read as the
// protocol's parameters for printing.
#pragma once

#include "objects/com_object.h"

#include <nlohmann/json.hpp>

namespace rt {

struct PrintOptions {
    bool landscape = false;
    double scale = 1.0;
    double pageWidth = 8.5; // inches
    double pageHeight = 11.0;
    double marginTop = 0.4;
    double marginBottom = 0.4;
    double marginLeft = 0.4;
    double marginRight = 0.4;
    bool backgrounds = false;
    bool headerAndFooter = false;
};

class PrintSettings : public ComObject<ICoreWebView2PrintSettings> {
public:
    HRESULT STDMETHODCALLTYPE get_Orientation(COREWEBVIEW2_PRINT_ORIENTATION* value) override;
    HRESULT STDMETHODCALLTYPE put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION value) override;
    HRESULT STDMETHODCALLTYPE get_ScaleFactor(double* value) override;
    HRESULT STDMETHODCALLTYPE put_ScaleFactor(double value) override;
    HRESULT STDMETHODCALLTYPE get_PageWidth(double* value) override;
    HRESULT STDMETHODCALLTYPE put_PageWidth(double value) override;
    HRESULT STDMETHODCALLTYPE get_PageHeight(double* value) override;
    HRESULT STDMETHODCALLTYPE put_PageHeight(double value) override;
    HRESULT STDMETHODCALLTYPE get_MarginTop(double* value) override;
    HRESULT STDMETHODCALLTYPE put_MarginTop(double value) override;
    HRESULT STDMETHODCALLTYPE get_MarginBottom(double* value) override;
    HRESULT STDMETHODCALLTYPE put_MarginBottom(double value) override;
    HRESULT STDMETHODCALLTYPE get_MarginLeft(double* value) override;
    HRESULT STDMETHODCALLTYPE put_MarginLeft(double value) override;
    HRESULT STDMETHODCALLTYPE get_MarginRight(double* value) override;
    HRESULT STDMETHODCALLTYPE put_MarginRight(double value) override;
    HRESULT STDMETHODCALLTYPE get_ShouldPrintBackgrounds(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShouldPrintBackgrounds(BOOL value) override;
    HRESULT STDMETHODCALLTYPE get_ShouldPrintHeaderAndFooter(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_ShouldPrintHeaderAndFooter(BOOL value) override;

private:
    PrintOptions options_;
};

// The options settings hold (null: the defaults); a getter that fails or answers out of range
// leaves its default. False when the margins leave no room on the page.
bool ReadPrintOptions(ICoreWebView2PrintSettings* settings, PrintOptions* options);
// Page.printToPDF's parameters: the options, the page's own @page size first, the document as a
// stream.
nlohmann::json PrintToPdfParams(const PrintOptions& options);

} // namespace rt
