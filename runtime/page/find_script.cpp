// The find operation's script. It runs in the runtime's isolated world of the page's main frame,
// so the page's scripts can neither see its state nor change the functions it calls; it leaves
// the page's DOM as it is and marks matches with highlights (CSS Custom Highlight API).
#include "page/page_scripts.h"

namespace rt {

// A function expression of (step, text, most): step is "start", "next", "previous" or "stop";
// answers { count, index }.
const char* const kFindScript = R"JS(((step, text, most) => {
  const ALL = 'qb-find', CURRENT = 'qb-find-current';
  const STYLE = '::highlight(qb-find){background-color:#ffee00;color:#000}' +
                '::highlight(qb-find-current){background-color:#ff9632;color:#000}';
  const SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TITLE', 'HEAD']);
  const state = globalThis.__qbFind || (globalThis.__qbFind = {
    text: '', matches: [], index: -1, docs: [], sheets: new WeakMap(), dirty: false,
    observer: null, repaint: 0,
  });
  if (!state.observer) {
    state.observer = new MutationObserver(() => { state.dirty = true; });
  }

  // Lower case letter for letter, so that offsets in the folded text are offsets in the text.
  const fold = (s) => {
    const lower = s.toLowerCase();
    if (lower.length === s.length) return lower;
    return Array.from(s, (c) => { const l = c.toLowerCase(); return l.length === c.length ? l : c; })
        .join('');
  };
  // The document and its frames' documents of the same origin (others answer null).
  const documentsOf = (doc, out) => {
    out.push(doc);
    for (const frame of doc.querySelectorAll('iframe, frame')) {
      let inner = null;
      try { inner = frame.contentDocument; } catch (e) {}
      if (inner && out.length < 256) documentsOf(inner, out);
    }
    return out;
  };
  const registryOf = (doc) => {
    const view = doc.defaultView;
    return view && view.CSS && view.CSS.highlights ? view.CSS.highlights : null;
  };
  const clear = () => {
    for (const doc of state.docs) {
      const registry = registryOf(doc);
      if (registry) { registry.delete(ALL); registry.delete(CURRENT); }
      const sheet = state.sheets.get(doc);
      if (sheet) {
        try { doc.adoptedStyleSheets = doc.adoptedStyleSheets.filter((s) => s !== sheet); } catch (e) {}
        state.sheets.delete(doc);
      }
    }
    state.observer.disconnect();
    state.docs = [];
    state.matches = [];
    state.dirty = false;
  };
  const search = () => {
    clear();
    const needle = fold(state.text);
    if (!needle) return;
    state.docs = documentsOf(document, []);
    const byDoc = new Map();
    for (const doc of state.docs) {
      const root = doc.body || doc.documentElement;
      if (!root) continue;
      state.observer.observe(doc, { subtree: true, childList: true, characterData: true });
      const found = [];
      const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node && state.matches.length < most;
           node = walker.nextNode()) {
        const parent = node.parentElement;
        if (!parent || SKIP.has(parent.tagName)) continue;
        const hay = fold(node.data);
        let at = hay.indexOf(needle);
        if (at < 0) continue;
        if (parent.checkVisibility && !parent.checkVisibility({ visibilityProperty: true })) continue;
        while (at >= 0 && state.matches.length < most) {
          const range = doc.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + needle.length);
          state.matches.push(range);
          found.push(range);
          at = hay.indexOf(needle, at + needle.length);
        }
      }
      if (found.length) byDoc.set(doc, found);
    }
    for (const [doc, ranges] of byDoc) {
      const view = doc.defaultView, registry = registryOf(doc);
      if (!registry || !view.Highlight) continue;
      registry.set(ALL, new view.Highlight(...ranges));
      if (!state.sheets.has(doc)) {
        const sheet = new view.CSSStyleSheet();
        sheet.replaceSync(STYLE);
        try { doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, sheet]; } catch (e) {}
        state.sheets.set(doc, sheet);
      }
    }
  };
  // Scrolls a match that is not in view into the middle of its window; the frames and boxes
  // around it scroll to it first.
  const reveal = (range) => {
    const doc = range.startContainer.ownerDocument, view = doc.defaultView;
    const el = range.startContainer.parentElement;
    if (!view || !el) return;
    let box = range.getBoundingClientRect();
    const inView = (r) => r.bottom > 0 && r.top < view.innerHeight && r.right > 0 &&
                          r.left < view.innerWidth;
    if (inView(box) && !view.frameElement) return;
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    // The match itself in the middle of its window, where the eye finds it.
    box = range.getBoundingClientRect();
    view.scrollBy(box.left < 0 || box.right > view.innerWidth ? box.left - view.innerWidth / 2 : 0,
                  box.top + box.height / 2 - view.innerHeight / 2);
    for (let w = view; w.frameElement; w = w.parent) {
      w.frameElement.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
  };
  const showCurrent = () => {
    for (const doc of state.docs) {
      const registry = registryOf(doc);
      if (registry) registry.delete(CURRENT);
    }
    const range = state.matches[state.index];
    if (!range) return;
    const doc = range.startContainer.ownerDocument, view = doc.defaultView;
    const registry = registryOf(doc);
    if (registry && view.Highlight) {
      const current = new view.Highlight(range);
      current.priority = 1;
      registry.set(CURRENT, current);
    }
    reveal(range);
  };

  // Chromium can leave a highlight change that closely follows another unpainted (typing fast
  // showed the match of an earlier letter): once the changes settle, the highlights are set
  // again, which paints them as they are.
  const repaintLater = () => {
    clearTimeout(state.repaint);
    state.repaint = setTimeout(() => {
      for (const doc of state.docs) {
        const registry = registryOf(doc), view = doc.defaultView;
        if (!registry || !view || !view.Highlight) continue;
        for (const name of [ALL, CURRENT]) {
          const highlight = registry.get(name);
          if (!highlight) continue;
          const again = new view.Highlight(...highlight);
          again.priority = highlight.priority;
          registry.set(name, again);
        }
      }
    }, 150);
  };

  if (step === 'stop') {
    clear();
    state.text = '';
    state.index = -1;
  } else if (step === 'start') {
    state.text = String(text);
    search();
    state.index = state.matches.length ? 0 : -1;
    showCurrent();
  } else {
    if (state.dirty) {
      const before = state.index;
      search();
      state.index = Math.min(before, state.matches.length - 1);
    }
    const count = state.matches.length;
    if (count) {
      const from = state.index < 0 ? (step === 'next' ? -1 : 0) : state.index;
      state.index = (from + (step === 'next' ? 1 : -1) + count) % count;
    } else {
      state.index = -1;
    }
    showCurrent();
  }
  if (step === 'stop') clearTimeout(state.repaint); else repaintLater();
  return { count: state.matches.length, index: state.index };
}))JS";

} // namespace rt
