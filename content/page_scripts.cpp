// The fingerprint protection and dark style scripts, and the assembly of the fingerprint script.
#include "content/page_scripts.h"

#include "content/domain_lists.h"

namespace {

// Holds two page scripts as JavaScript text and assembles the first at run time. The fingerprint
// pieces are fragments that parse only when joined in order: head, quoted host list, seed lead,
// seed number, rest. In the page, the joined script sets its window flag, returns early on a
// listed host or a subdomain of one, and otherwise wraps the canvas and WebGL read methods. The
// dark script takes no input and keeps its flag on the document instead of the window, so a new
// document in the same window can be styled too.
constexpr wchar_t kFingerprintHead[] = LR"js((function () {
    if (window.__qbFpInstalled) return;
    window.__qbFpInstalled = true;
    var __qbHost = '';
    try { __qbHost = String(location.hostname || '').toLowerCase(); } catch (e) {}
    var __qbMeta = [)js";

// Then the Meta domains, then:
constexpr wchar_t kFingerprintSeedLead[] = LR"js(];
    for (var __qbI = 0; __qbI < __qbMeta.length; __qbI++) {
        var __qbS = __qbMeta[__qbI];
        if (__qbHost === __qbS || __qbHost.endsWith('.' + __qbS)) return;
    }
    var SEED=)js";

// Then the seed in decimal, then:
constexpr wchar_t kFingerprintRest[] = LR"js(;

    // Mulberry32: the same seed always gives the same sequence.
    function rng(seed) {
        var a = seed >>> 0;
        return function () {
            a = (a + 0x6D2B79F5) | 0;
            var t = Math.imul(a ^ (a >>> 15), 1 | a);
            t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    // One step up or down on the red, green and blue of a few pixels; alpha stays. The same
    // size and seed give the same noise, so repeated reads agree. A pixel drawn a second time
    // keeps its first change, so no channel moves by more than one step.
    function perturb(img) {
        try {
            var d = img.data, n = Math.floor(d.length / 4);
            if (n < 1) return img;
            var r = rng((SEED ^ (img.width * 31 + img.height)) >>> 0);
            var count = Math.min(256, Math.max(4, Math.floor(n / 512)));
            var touched = {};
            for (var k = 0; k < count; k++) {
                var p = Math.floor(r() * n), first = !touched[p];
                touched[p] = true;
                for (var c = 0; c < 3; c++) {
                    var v = d[p * 4 + c] + (r() < 0.5 ? -1 : 1);
                    if (first) d[p * 4 + c] = v < 0 ? 0 : v > 255 ? 255 : v;
                }
            }
        } catch (e) {}
        return img;
    }

    var nativeGetImageData = null;
    try {
        var context2d = CanvasRenderingContext2D.prototype;
        nativeGetImageData = context2d.getImageData;
        context2d.getImageData = function () {
            return perturb(nativeGetImageData.apply(this, arguments));
        };
    } catch (e) {}

    // Exports read a noisy copy; the page's own canvas is never touched.
    try {
        var canvasProto = HTMLCanvasElement.prototype;
        var noisyCopy = function (source) {
            var copy = document.createElement('canvas');
            copy.width = source.width;
            copy.height = source.height;
            var context = copy.getContext('2d');
            context.drawImage(source, 0, 0);
            if (nativeGetImageData && copy.width && copy.height) {
                var image = nativeGetImageData.call(context, 0, 0, copy.width, copy.height);
                context.putImageData(perturb(image), 0, 0);
            }
            return copy;
        };
        var wrapExport = function (native) {
            return function () {
                if (this.width > 0 && this.height > 0) {
                    try { return native.apply(noisyCopy(this), arguments); } catch (e) {}
                }
                return native.apply(this, arguments);
            };
        };
        canvasProto.toDataURL = wrapExport(canvasProto.toDataURL);
        if (canvasProto.toBlob) canvasProto.toBlob = wrapExport(canvasProto.toBlob);
    } catch (e) {}

    try {
        var glProtos = [];
        if (window.WebGLRenderingContext) glProtos.push(WebGLRenderingContext.prototype);
        if (window.WebGL2RenderingContext) glProtos.push(WebGL2RenderingContext.prototype);
        glProtos.forEach(function (proto) {
            var getParameter = proto.getParameter;
            proto.getParameter = function (p) {
                if (p === 37445) return 'Google Inc. (Qualcomm)';
                if (p === 37446) return 'ANGLE (Qualcomm, Adreno (TM) 640, OpenGL ES 3.2)';
                return getParameter.apply(this, arguments);
            };
            var readPixels = proto.readPixels;
            if (!readPixels) return;
            proto.readPixels = function () {
                var result = readPixels.apply(this, arguments);
                var pixels = arguments[6];
                if ((pixels instanceof Uint8Array || pixels instanceof Uint8ClampedArray) &&
                    pixels.length > 8) {
                    var r = rng(SEED >>> 0);
                    var count = Math.min(128, Math.max(4, Math.floor(pixels.length / 1024)));
                    for (var k = 0; k < count; k++) {
                        var i = Math.floor(r() * pixels.length);
                        var v = pixels[i] + (r() < 0.5 ? -1 : 1);
                        pixels[i] = v < 0 ? 0 : v > 255 ? 255 : v;
                    }
                }
                return result;
            };
        });
    } catch (e) {}
})();
)js";

// The inner insert returns true when nothing is left to do, which covers a document already styled
// as well as an excluded data: or home page; only a missing root element gives false and starts
// the observer. Watching childList without subtree is enough, because the root element is a direct
// child of the document. The observer disconnects before inserting, so it acts once. At that
// moment there may be no head yet, so the style then goes under the root element. The !important
// marks let these colours win over a page's ordinary rules.
constexpr wchar_t kDarkModeScript[] = LR"js((function () {
    try {
        var css =
            'html, body, div, section, article, main, header, footer, nav, aside, p, span, a, ' +
            'li, ul, ol, table, tr, td, th, h1, h2, h3, h4, h5, h6, form, label, blockquote, ' +
            'pre, code { background-color: #202124 !important; color: #e8eaed !important; ' +
            'border-color: #3c4043 !important; }\n' +
            'input, textarea, select, button { background-color: #303134 !important; ' +
            'color: #e8eaed !important; border-color: #5f6368 !important; }\n' +
            'img, video, picture, svg, canvas { background-color: transparent !important; }\n';
        // Styles the current document once (a second run finds it styled); false while it
        // has no root element yet.
        var insert = function () {
            var doc = document;
            if (doc.__qbDarkStyled) return true;
            var url = String(doc.URL || '');
            if (url.indexOf('data:') === 0 || url === 'quellisbrowser://home') return true;
            if (!doc.documentElement) return false;
            doc.__qbDarkStyled = true;
            var style = doc.createElement('style');
            style.textContent = css;
            (doc.head || doc.documentElement).appendChild(style);
            return true;
        };
        if (insert()) return;
        // The script runs before the parser has made the root element: insert the style the
        // moment it appears.
        var observer = new MutationObserver(function () {
            if (!document.documentElement) return;
            observer.disconnect();
            try { insert(); } catch (e) {}
        });
        observer.observe(document, { childList: true });
    } catch (e) {}
})();
)js";

} // namespace

std::wstring FingerprintScript(std::int32_t seed) {
    std::wstring script = kFingerprintHead;
    for (int i = 0; i < MetaDomainCount; ++i) {
        if (i > 0)
            script += L", ";
        script += L'\'';
        // Copying by iterators widens each char to a wchar_t, which is correct only for ASCII, and
        // takes the length from the view instead of relying on a terminator.
        script.append(MetaDomains[i].begin(), MetaDomains[i].end());
        script += L'\'';
    }
    script += kFingerprintSeedLead;
    // A negative seed is valid here: SEED=-1 becomes 4294967295 once the script applies >>> 0.
    script += std::to_wstring(seed);
    // The native getImageData is saved before it is replaced, and exports read through the saved
    // one; otherwise their copy would be perturbed twice. A 300 by 150 canvas has 45000 pixels, so
    // 87 picks are made. If the noisy copy fails, the native export runs on the page's own canvas
    // and gives its usual result or error. In readPixels only byte arrays longer than 8 are
    // changed.
    script += kFingerprintRest;
    return script;
}

// The text has static storage, so callers such as ApplyDarkModeToTab may pass the pointer on
// without copying or freeing it.
const wchar_t* DarkModeScript() {
    return kDarkModeScript;
}
