#include "page/page_scripts.h"

namespace rt {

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
})();)JS";

} // namespace rt
