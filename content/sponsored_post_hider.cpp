// The one cosmetic rule of the ad blocker: on Facebook, posts labelled "Sponsored" (in English or
// Bengali) are hidden, and sponsored reels are skipped.
#include "content/page_scripts.h"

namespace {

// Returns at once unless the host is facebook.com or ends in ".facebook.com"; the leading dot
// keeps a host such as "notfacebook.com" out. The flag on window makes a second run in the same
// window do nothing, so there is one observer and one interval. Each label is marked through its
// dataset before it is handled, so later scans pass over it. The observer watches child nodes
// only, so the script's own style and dataset changes start no new scan. Each page change restarts
// the 300 ms timer, which steady changes could postpone for ever; the 2 s interval bounds that
// wait.
constexpr wchar_t kSponsoredPostHider[] = LR"js((function () {
    try {
        if (window.__qbFbInstalled) return;
        var __qbH = String(location.hostname || '').toLowerCase();
        if (!(__qbH === 'facebook.com' || __qbH.endsWith('.facebook.com'))) return;
        window.__qbFbInstalled = true;
    } catch (e) {
        return;
    }

    var BN = '\u09B8\u09CD\u09AA\u09A8\u09CD\u09B8\u09B0\u09A1';
    var lastSkip = 0;

    function labels() {
        var found = [];
        try {
            var xpath = "//*[(normalize-space(text())='Sponsored' or normalize-space(text())='" +
                BN + "' or @aria-label='Sponsored' or @aria-label='" + BN + "')]";
            var snapshot = document.evaluate(xpath, document, null,
                XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
            for (var i = 0; i < snapshot.snapshotLength; i++) {
                var node = snapshot.snapshotItem(i);
                if (node && node.nodeType === 1) found.push(node);
            }
        } catch (e) {}
        return found;
    }

    function hideEl(el) {
        try { el.style.setProperty('display', 'none', 'important'); } catch (e) {}
    }

    function inViewport(el) {
        try {
            var box = el.getBoundingClientRect();
            return box.bottom > 0 && box.top < window.innerHeight && box.right > 0 &&
                box.left < window.innerWidth;
        } catch (e) {
            return false;
        }
    }

    // The post around a label; never the user's own composer.
    function postContainer(label) {
        try {
            if (label.closest('[role="textbox"],[contenteditable="true"]')) return null;
            var article = label.closest('[role="article"]');
            if (article) return article;
            var node = label;
            for (var i = 0; i < 14; i++) {
                var p = node.parentElement;
                if (!p) break;
                if (p.children.length >= 3 && node.offsetHeight > 120) return node;
                node = p;
            }
        } catch (e) {}
        return null;
    }

    function reelContainer(label) {
        try {
            var node = label;
            for (var i = 0; i < 12 && node; i++) {
                if (node.querySelector('video')) return node;
                node = node.parentElement;
            }
        } catch (e) {}
        return null;
    }

    function nextReel() {
        try {
            var now = Date.now();
            if (now - lastSkip < 1200) return;
            lastSkip = now;
            var video = document.querySelector('video');
            if (video) {
                try { video.pause(); } catch (e) {}
            }
            var next = document.querySelector(
                '[aria-label="Next"],[aria-label="Next reel"],[aria-label="Next Reel"]');
            if (next) {
                next.click();
                return;
            }
            var init = { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40, which: 40,
                         bubbles: true, cancelable: true };
            (document.body || document).dispatchEvent(new KeyboardEvent('keydown', init));
            document.dispatchEvent(new KeyboardEvent('keydown', init));
            for (var node = video; node && node !== document.body; node = node.parentElement) {
                var overflow = getComputedStyle(node).overflowY;
                if ((overflow === 'auto' || overflow === 'scroll') &&
                    node.scrollHeight > node.clientHeight) {
                    node.scrollBy(0, node.clientHeight);
                    return;
                }
            }
            window.scrollBy(0, window.innerHeight);
        } catch (e) {}
    }

    function isReelsPage() {
        var path = String(location.pathname || '');
        return path.indexOf('/reel') === 0 || path.indexOf('/reels') === 0 ||
            path.indexOf('/watch') === 0;
    }

    function scan() {
        try {
            var reels = isReelsPage();
            var found = labels();
            for (var i = 0; i < found.length; i++) {
                var label = found[i];
                if (label.dataset.qbFb) continue;
                label.dataset.qbFb = '1';
                if (!reels) {
                    var post = postContainer(label);
                    if (post) hideEl(post);
                    continue;
                }
                if (!inViewport(label)) continue;
                var height = window.innerHeight;
                var reel = reelContainer(label);
                if (reel && height > 0 && reel.offsetHeight >= 0.6 * height) {
                    nextReel();
                    continue;
                }
                var node = label;
                for (var k = 0; k < 6 && node.parentElement; k++) {
                    node = node.parentElement;
                    var tall = node.offsetHeight;
                    if (tall > 40 && (!(height > 0) || tall < 0.5 * height)) break;
                }
                if (node !== document.body) hideEl(node);
            }
        } catch (e) {}
    }

    // Rescans 300 ms after the page last changed, every 2 s in any case, and once now. The
    // script runs before the body exists, so the observer is attached once it does.
    var timer = 0;
    function observe() {
        try {
            new MutationObserver(function () {
                clearTimeout(timer);
                timer = setTimeout(scan, 300);
            }).observe(document.body, { childList: true, subtree: true });
        } catch (e) {}
    }
    if (document.body) {
        observe();
    } else {
        try { document.addEventListener('DOMContentLoaded', observe); } catch (e) {}
    }
    setInterval(scan, 2000);
    scan();
})();
)js";

} // namespace

// What happens to a label depends on the path, read anew at each scan because the page can change
// its address without reloading. Ordinary pages lose the enclosing article or, without one, the
// first ancestor over 120 px high whose parent has three or more children. On reel and watch
// paths, a label in view inside a video container at least 0.6 of the window high causes a skip:
// in an 800 px window, from 480 px. Otherwise a small block around it is hidden, ideally between
// 40 and 400 px. Skips are at least 1200 ms apart, so one advance can settle.
const wchar_t* SponsoredPostHiderScript() {
    return kSponsoredPostHider;
}
