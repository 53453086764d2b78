/*
 * Holds the JavaScript that gives a page its messaging object and the JavaScript that watches a
 * document for the runtime. Each script is a function that runs at once, looks up its own binding
 * on the global object and does nothing if that is missing. From there data flows outward as JSON
 * text: the first passes on what the page posts, the second turns DOM events into kind and value
 * pairs. They share no variables and do not call each other, so each can be changed alone,
 * provided the binding names stay equal to the constants in the header.
 */
#include "page/page_scripts.h"

namespace rt {

// The binding is kept in send and then deleted from window, in that order, so later scripts reach
// it only through postMessage. The webview property cannot be redefined and its object is frozen,
// so a page cannot swap the methods; an existing chrome.webview is left as it is. Posting {a: 1}
// sends {"a":1}. Undefined or a function has no JSON form and goes out as null, while a cyclic
// object throws to the caller. The listener methods are bound to an EventTarget that is not itself
// exposed, so a page can listen but gets no dispatchEvent here.
const char* const kWebViewShimScript = R"JS((() => {
  const send = window.__qbEngineWebMessage;
  if (typeof send !== 'function') return;
  try { delete window.__qbEngineWebMessage; } catch (e) {}
  const chrome = window.chrome || (window.chrome = {});
  if (chrome.webview) return;
  const target = new EventTarget();
  Object.defineProperty(chrome, 'webview', { configurable: false, enumerable: true, value: Object.freeze({
    postMessage(message) {
      let text;
      try { text = JSON.stringify(message); } catch (e) { throw e; }
      send(text === undefined ? 'null' : text);
    },
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
  })});
})();)JS";

// Title, cursor and link are compared with the last value sent, so only changes are reported;
// title starts as null so that even an empty first title goes out. A computed cursor of auto is
// resolved by hand to pointer, text or default. In the download pacing, nine starts at 0 ms and a
// tenth click at 300 ms make the tenth wait 1010 - 300 = 710 ms. While pacing is set, new clicks
// join the queue even if there is room, which keeps their order. A held link is clicked detached
// from the document, so decide never sees it and startWaiting records the start itself.
const char* const kEngineHelperScript = R"JS((() => {
  const report = globalThis.__qbEngineReport;
  if (typeof report !== 'function') return;
  const send = (kind, value) => { try { report(JSON.stringify({ kind, value })); } catch (e) {} };
  let title = null;
  const checkTitle = () => {
    const now = document.title;
    if (now !== title) { title = now; send('title', now); }
  };
  // A pop-up's first page can replace its blank document in the same window, where this script
  // does not run again: the window's events follow each new document.
  const titleObserver = new MutationObserver(checkTitle);
  let observed = null;
  const watchDocument = () => {
    if (observed !== document) {
      observed = document;
      titleObserver.observe(document, { subtree: true, childList: true, characterData: true });
    }
    checkTitle();
  };
  addEventListener('DOMContentLoaded', watchDocument, true);
  addEventListener('load', watchDocument, true);
  watchDocument();

  const editable = (el) => {
    if (!el) return false;
    if (el.isContentEditable) return true;
    if (el.tagName === 'TEXTAREA') return true;
    if (el.tagName === 'INPUT') {
      return !/^(button|submit|reset|checkbox|radio|image|range|color|file|hidden)$/i.test(el.type);
    }
    return false;
  };
  const overText = (x, y) => {
    const caret = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
    const node = caret && caret.startContainer;
    if (!node || node.nodeType !== Node.TEXT_NODE || !node.data.trim()) return false;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
    }
    return false;
  };
  let cursor = null;
  addEventListener('mousemove', (e) => {
    const el = e.target instanceof Element ? e.target : null;
    let kind = el ? getComputedStyle(el).cursor : 'default';
    if (kind === 'auto' || !kind) {
      if (el && el.closest('a[href], area[href]')) kind = 'pointer';
      else if (editable(el) || overText(e.clientX, e.clientY)) kind = 'text';
      else kind = 'default';
    }
    if (kind !== cursor) { cursor = kind; send('cursor', kind); }
  }, { capture: true, passive: true });

  // Where a link goes: the address of the link under the pointer (inside shadow trees too), told
  // only when it changes; leaving the document (for the browser's chrome, or a frame's parent)
  // leaves the link.
  let hovered = '';
  const linkAddress = (node) => {
    const el = node instanceof Element ? node : (node && node.parentElement) || null;
    const link = el ? el.closest('a[href], area[href]') : null;
    if (!link) return '';
    let href = link.href;
    if (typeof href !== 'string') { // an SVG link
      try { href = new URL(link.getAttribute('href'), document.baseURI).href; } catch (e) { href = ''; }
    }
    return typeof href === 'string' ? href.slice(0, 4096) : '';
  };
  const hover = (value) => { if (value !== hovered) { hovered = value; send('link', value); } };
  addEventListener('mouseover', (e) => {
    if (e.isTrusted) hover(linkAddress(e.composedPath()[0] || e.target));
  }, { capture: true, passive: true });
  addEventListener('mouseout', (e) => {
    if (e.isTrusted && !e.relatedTarget) hover('');
  }, { capture: true, passive: true });

  // The document's full-screen element came or went (the main frame's report alone counts).
  addEventListener('fullscreenchange', () => {
    send('fullscreen', document.fullscreenElement ? '1' : '');
  }, true);

  // The context menu: what is under the pointer is read as the request starts; it is reported
  // once the event has gone through every listener, unless one of the page's took it.
  const most = 1 << 20;
  const address = (value) => (typeof value === 'string' && value.length <= most ? value : '');
  const selectedText = (el) => {
    if (el && (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT')) {
      try {
        const start = el.selectionStart, end = el.selectionEnd;
        if (typeof start === 'number' && end > start) return el.value.slice(start, Math.min(end, start + most));
      } catch (e) {}
      return '';
    }
    const text = String(getSelection() || '');
    return text.slice(0, most);
  };
  addEventListener('contextmenu', (e) => {
    if (!e.isTrusted) return;
    const node = e.target;
    const el = node instanceof Element ? node : (node && node.parentElement) || null;
    const link = el ? el.closest('a[href], area[href]') : null;
    const media = el && (el instanceof HTMLImageElement || el instanceof HTMLVideoElement ||
                         el instanceof HTMLAudioElement) ? el : null;
    const selection = selectedText(editable(el) ? el : null);
    const info = {
      kind: media ? (media instanceof HTMLImageElement ? 'image' : media instanceof HTMLVideoElement ? 'video' : 'audio')
                  : (selection ? 'selection' : 'page'),
      link: link ? address(link.href) : '',
      source: media ? address(media.currentSrc || media.src) : '',
      selection,
      editable: editable(el),
      x: e.clientX, y: e.clientY,
    };
    setTimeout(() => { if (!e.defaultPrevented) send('contextmenu', info); }, 0);
  }, true);

  // Links with the download attribute: the engine takes ten such downloads a second from one
  // document and drops the rest without a word. A start past nine in the last second is held
  // here and made again as the second frees (at most a thousand wait); a click that a listener
  // of the page cancelled starts nothing. The decision is taken after the page's own listeners:
  // one added to the window while the click is under way runs last there.
  const perSecond = 9, mostWaiting = 1000;
  const recent = [];
  const waiting = [];
  let pacing = false;
  const hasRoom = () => {
    const now = performance.now();
    while (recent.length && now - recent[0] >= 1000) recent.shift();
    return recent.length < perSecond;
  };
  const startWaiting = () => {
    while (waiting.length && hasRoom()) {
      recent.push(performance.now());
      const held = waiting.shift();
      const link = document.createElement('a');
      link.href = held.href;
      link.download = held.name;
      link.click();
    }
    pacing = waiting.length > 0;
    if (pacing) setTimeout(startWaiting, Math.max(10, 1010 - (performance.now() - recent[0])));
  };
  const decide = (e) => {
    if (e.defaultPrevented || e.button !== 0) return;
    const node = e.target;
    const el = node instanceof Element ? node : (node && node.parentElement) || null;
    const link = el ? el.closest('a[download][href], area[download][href]') : null;
    if (!link) return;
    if (!pacing && hasRoom()) { recent.push(performance.now()); return; }
    e.preventDefault();
    if (waiting.length < mostWaiting) waiting.push({ href: link.href, name: link.download });
    if (!pacing) { pacing = true; setTimeout(startWaiting, 0); }
  };
  addEventListener('click', () => addEventListener('click', decide, { once: true }), true);
})();)JS";

} // namespace rt
