/*
 * Holds one set of print options behind COM getters and setters, reads the same options out of any
 * implementation of that interface, and turns them into JSON for the print command. The setters
 * and the reader share the same range checks, so a number a setter would refuse is also ignored
 * when another object reports it. Each check sees one value alone; whether the margins fit the
 * page is judged only once the whole set has been read. The JSON step checks nothing itself and
 * writes out whatever it is given.
 */
#include "objects/print_settings.h"

#include <cmath>

namespace rt {

namespace {

constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 2.0;

// The finite test matters for infinity, which is greater than 0 and would otherwise pass. Zero is
// refused, since a page needs some extent.
bool IsLength(double value) {
    return std::isfinite(value) && value > 0;
}
// Unlike a page length, a margin may be 0.
bool IsMargin(double value) {
    return std::isfinite(value) && value >= 0;
}
// Both ends are allowed: 0.1 and 2.0 pass, 2.01 does not. NaN fails as well.
bool IsScale(double value) {
    return std::isfinite(value) && value >= kMinScale && value <= kMaxScale;
}

template <typename T> HRESULT Get(const T& field, T* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = field;
    return S_OK;
}

// Checks before it writes, so a refused value leaves the field as it was. For example, a scale of
// 2.5 gives E_INVALIDARG and a stored 1.0 stays 1.0.
HRESULT Put(double& field, double value, bool (*valid)(double)) {
    if (!valid(value)) {
        return E_INVALIDARG;
    }
    field = value;
    return S_OK;
}

HRESULT GetFlag(bool field, BOOL* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = field ? TRUE : FALSE;
    return S_OK;
}

// The caller passes a field that already holds its default. The getter writes to a local first, so
// a call that fails after writing, or answers out of range, cannot disturb that default.
void ReadLength(ICoreWebView2PrintSettings* settings,
                HRESULT (STDMETHODCALLTYPE ICoreWebView2PrintSettings::*getter)(double*),
                bool (*valid)(double), double& field) {
    double value = 0;
    if (SUCCEEDED((settings->*getter)(&value)) && valid(value)) {
        field = value;
    }
}

void ReadFlag(ICoreWebView2PrintSettings* settings,
              HRESULT (STDMETHODCALLTYPE ICoreWebView2PrintSettings::*getter)(BOOL*), bool& field) {
    BOOL value = FALSE;
    if (SUCCEEDED((settings->*getter)(&value))) {
        // BOOL is an integer type, so any non-zero answer counts as true, not just TRUE.
        field = value != FALSE;
    }
}

} // namespace

HRESULT PrintSettings::get_Orientation(COREWEBVIEW2_PRINT_ORIENTATION* value) {
    if (!value) {
        return E_POINTER;
    }
    *value = options_.landscape ? COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE
                                : COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT;
    return S_OK;
}
HRESULT PrintSettings::put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION value) {
    if (value != COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT &&
        value != COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE) {
        return E_INVALIDARG;
    }
    // Only the two known values get this far, so a single bool is enough to give the same
    // orientation back.
    options_.landscape = value == COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE;
    return S_OK;
}
HRESULT PrintSettings::get_ScaleFactor(double* value) {
    return Get(options_.scale, value);
}
HRESULT PrintSettings::put_ScaleFactor(double value) {
    return Put(options_.scale, value, IsScale);
}
HRESULT PrintSettings::get_PageWidth(double* value) {
    return Get(options_.pageWidth, value);
}
HRESULT PrintSettings::put_PageWidth(double value) {
    return Put(options_.pageWidth, value, IsLength);
}
HRESULT PrintSettings::get_PageHeight(double* value) {
    return Get(options_.pageHeight, value);
}
HRESULT PrintSettings::put_PageHeight(double value) {
    return Put(options_.pageHeight, value, IsLength);
}
HRESULT PrintSettings::get_MarginTop(double* value) {
    return Get(options_.marginTop, value);
}
HRESULT PrintSettings::put_MarginTop(double value) {
    return Put(options_.marginTop, value, IsMargin);
}
HRESULT PrintSettings::get_MarginBottom(double* value) {
    return Get(options_.marginBottom, value);
}
HRESULT PrintSettings::put_MarginBottom(double value) {
    return Put(options_.marginBottom, value, IsMargin);
}
HRESULT PrintSettings::get_MarginLeft(double* value) {
    return Get(options_.marginLeft, value);
}
HRESULT PrintSettings::put_MarginLeft(double value) {
    return Put(options_.marginLeft, value, IsMargin);
}
HRESULT PrintSettings::get_MarginRight(double* value) {
    return Get(options_.marginRight, value);
}
HRESULT PrintSettings::put_MarginRight(double value) {
    return Put(options_.marginRight, value, IsMargin);
}
HRESULT PrintSettings::get_ShouldPrintBackgrounds(BOOL* value) {
    return GetFlag(options_.backgrounds, value);
}
HRESULT PrintSettings::put_ShouldPrintBackgrounds(BOOL value) {
    options_.backgrounds = value != FALSE;
    return S_OK;
}
HRESULT PrintSettings::get_ShouldPrintHeaderAndFooter(BOOL* value) {
    return GetFlag(options_.headerAndFooter, value);
}
HRESULT PrintSettings::put_ShouldPrintHeaderAndFooter(BOOL value) {
    options_.headerAndFooter = value != FALSE;
    return S_OK;
}

bool ReadPrintOptions(ICoreWebView2PrintSettings* settings, PrintOptions* options) {
    // Gathered in a local that starts from the struct's defaults, so the margin check at the end
    // works even when the caller passes null for options.
    PrintOptions read;
    if (settings) {
        COREWEBVIEW2_PRINT_ORIENTATION orientation = COREWEBVIEW2_PRINT_ORIENTATION_PORTRAIT;
        if (SUCCEEDED(settings->get_Orientation(&orientation))) {
            // Any answer other than landscape reads as portrait here, while the setter above
            // refuses unknown values.
            read.landscape = orientation == COREWEBVIEW2_PRINT_ORIENTATION_LANDSCAPE;
        }
        using S = ICoreWebView2PrintSettings;
        ReadLength(settings, &S::get_ScaleFactor, IsScale, read.scale);
        ReadLength(settings, &S::get_PageWidth, IsLength, read.pageWidth);
        ReadLength(settings, &S::get_PageHeight, IsLength, read.pageHeight);
        ReadLength(settings, &S::get_MarginTop, IsMargin, read.marginTop);
        ReadLength(settings, &S::get_MarginBottom, IsMargin, read.marginBottom);
        ReadLength(settings, &S::get_MarginLeft, IsMargin, read.marginLeft);
        ReadLength(settings, &S::get_MarginRight, IsMargin, read.marginRight);
        ReadFlag(settings, &S::get_ShouldPrintBackgrounds, read.backgrounds);
        ReadFlag(settings, &S::get_ShouldPrintHeaderAndFooter, read.headerAndFooter);
    }
    // The options are handed over before the margins are judged, so the caller has them even when
    // the result is false.
    if (options) {
        *options = read;
    }
    // The comparison is strict: margins that use up the page exactly also fail. On an 11 inch
    // page, 6 and 5 give 11 < 11, which is false; the defaults give 0.8 < 11 and 0.8 < 8.5, which
    // is true.
    return read.marginTop + read.marginBottom < read.pageHeight &&
           read.marginLeft + read.marginRight < read.pageWidth;
}

nlohmann::json PrintToPdfParams(const PrintOptions& options) {
    // The braces become a JSON object only because every element is a pair that starts with a
    // string. An element of another shape would turn the whole value into an array.
    return {
        {"landscape", options.landscape},
        {"displayHeaderFooter", options.headerAndFooter},
        {"printBackground", options.backgrounds},
        {"scale", options.scale},
        {"paperWidth", options.pageWidth},
        {"paperHeight", options.pageHeight},
        {"marginTop", options.marginTop},
        {"marginBottom", options.marginBottom},
        {"marginLeft", options.marginLeft},
        {"marginRight", options.marginRight},
        {"preferCSSPageSize", true},
        {"transferMode", "ReturnAsStream"},
    };
}

} // namespace rt
