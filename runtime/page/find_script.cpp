// The find operation's script. It runs in the runtime's isolated world of each frame's document,
// so the page's scripts can neither see its state nor change the functions it calls; it leaves
// the page's DOM as it is and marks matches with highlights (CSS Custom Highlight API). Each
// document searches itself alone: the runtime joins the frames' answers in frame order.
#include "page/page_scripts.h"

namespace rt {

// A function expression of (step, text, most, index):
// "search" finds text (again when the document changed, or always with index 1) and answers
//   { count, place }, place being the frame's among its parent's frames (-1 for the top one);
// "show" makes match index the current one (-1: none here) and scrolls it into view, answering
//   { count, index };
// "stop" takes every highlight away.
const char* const kFindScript = R"JS(((step, text, most, index) => {
  const ALL = 'qb-find', CURRENT = 'qb-find-current';
  const STYLE = '::highlight(qb-find){background-color:#ffee00;color:#000}' +
                '::highlight(qb-find-current){background-color:#ff9632;color:#000}';
  const SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TITLE', 'HEAD']);
  const state = globalThis.__qbFind || (globalThis.__qbFind = {
    text: '', matches: [], index: -1, docs: [], sheets: new WeakMap(), dirty: false,
    observer: null, repaint: 0, searched: false,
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
  // Where this frame is among its parent's frames; a parent of another site lets its frames be
  // counted and compared still.
  const place = () => {
    try {
      const parent = window.parent;
      if (!parent || parent === window) return -1;
      for (let i = 0; i < parent.length && i < 1024; i++) if (parent[i] === window) return i;
    } catch (e) {}
    return -1;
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
    state.docs = [document];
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
    state.searched = false;
    clearTimeout(state.repaint);
    return { count: 0, index: -1 };
  }
  if (step === 'search') {
    if (index === 1 || !state.searched || state.dirty || state.text !== String(text)) {
      state.text = String(text);
      search();
      state.searched = true;
      state.index = -1;
    }
    return { count: state.matches.length, place: place() };
  }
  state.index = Number.isInteger(index) && index >= 0 && index < state.matches.length ? index : -1;
  showCurrent();
  repaintLater();
  return { count: state.matches.length, index: state.index };
}))JS";

} // namespace rt
