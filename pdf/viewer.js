// The built-in PDF viewer's page script. The page sits at the PDF's own address; this script and
// the PDF library come from the viewer's origin, and so do the document's bytes, which the
// browser kept when the PDF arrived. Nothing in the PDF runs: its scripts and forms' actions are
// never evaluated, and the library compiles nothing from it.
'use strict';
(() => {
  const script = document.getElementById('viewer');
  const origin = new URL(script.src).origin;
  const documentAddress = script.dataset.document;
  const fileName = script.dataset.name || 'document.pdf';
  const lib = window.pdfjsLib;
  const $ = (id) => document.getElementById(id);
  const pagesBox = $('pages');
  const pageNumber = $('page-number');
  const buttons = ['previous', 'next', 'zoom-out', 'zoom-in', 'fit-width'].map($);
  const download = $('download');

  // PDF units are 1/72 inch; CSS pixels 1/96.
  const CSS_PER_PDF = 96 / 72;
  const ZOOMS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];
  const MARGIN = 24;

  let pdf = null;
  let blob = null;
  let zoom = 1;
  let fitWidth = true;
  let current = 1;
  const pages = []; // { box, width, height (CSS px at zoom 1), page, drawn, drawing, text }

  const setLabel = (element, text) => { element.dataset.label = text; };
  const enable = (on) => { for (const b of buttons) b.disabled = !on; pageNumber.disabled = !on; };

  const showMessage = (title, text) => {
    const box = $('message');
    box.textContent = '';
    const strong = document.createElement('strong');
    strong.textContent = title;
    box.append(strong, document.createTextNode(text));
    box.hidden = false;
    document.body.classList.remove('loading');
    document.body.classList.add('failed');
  };

  // ---- Download: the bytes as they came, under the document's file name.
  download.addEventListener('click', () => {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });

  // ---- Layout and zoom
  const availableWidth = () => Math.max(100, document.documentElement.clientWidth - 2 * MARGIN);
  const fitZoom = () => (pages.length ? availableWidth() / pages[0].width : 1);

  const sizeBox = (entry) => {
    entry.box.style.width = `${Math.floor(entry.width * zoom)}px`;
    entry.box.style.height = `${Math.floor(entry.height * zoom)}px`;
    if (entry.text) entry.text.style.transform = `scale(${zoom})`;
  };

  const applyZoom = (next, keepFit) => {
    const anchor = pages[current - 1];
    const offset = anchor ? (window.scrollY - anchor.box.offsetTop) / Math.max(1, anchor.box.offsetHeight) : 0;
    fitWidth = !!keepFit;
    zoom = Math.min(5, Math.max(0.25, next));
    setLabel($('zoom-value'), `${Math.round(zoom * 100)}%`);
    for (const entry of pages) {
      sizeBox(entry);
      entry.drawn = 0; // drawn again at the new size when seen
    }
    if (anchor) window.scrollTo(0, anchor.box.offsetTop + offset * anchor.box.offsetHeight);
    drawVisible();
  };

  const stepZoom = (direction) => {
    const now = zoom;
    const next = direction > 0 ? ZOOMS.find((z) => z > now + 0.001) : [...ZOOMS].reverse().find((z) => z < now - 0.001);
    applyZoom(next === undefined ? now : next, false);
  };
  $('zoom-in').addEventListener('click', () => stepZoom(1));
  $('zoom-out').addEventListener('click', () => stepZoom(-1));
  $('fit-width').addEventListener('click', () => applyZoom(fitZoom(), true));
  // A new window width refits; the browser's own zoom changes the pixel density, for which the
  // pages in view are drawn again.
  window.addEventListener('resize', () => {
    if (!pages.length) return;
    if (fitWidth) applyZoom(fitZoom(), true); else drawVisible();
  });

  // ---- Page navigation
  const goTo = (number) => {
    if (!pages.length) return;
    const n = Math.min(pages.length, Math.max(1, Math.round(number) || 1));
    window.scrollTo(0, pages[n - 1].box.offsetTop - 48);
    setCurrent(n);
  };
  const setCurrent = (n) => {
    current = n;
    if (document.activeElement !== pageNumber) pageNumber.value = String(n);
    $('previous').disabled = n <= 1;
    $('next').disabled = n >= pages.length;
  };
  $('previous').addEventListener('click', () => goTo(current - 1));
  $('next').addEventListener('click', () => goTo(current + 1));
  pageNumber.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') { goTo(parseInt(pageNumber.value, 10)); pageNumber.blur(); }
    if (event.key === 'Escape') { pageNumber.value = String(current); pageNumber.blur(); }
  });
  pageNumber.addEventListener('blur', () => { pageNumber.value = String(current); });
  // The page whose box holds the line a third down the window is the current one.
  const trackCurrent = () => {
    const line = window.scrollY + window.innerHeight / 3;
    let low = 0, high = pages.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (pages[mid].box.offsetTop <= line) low = mid; else high = mid - 1;
    }
    if (pages.length) setCurrent(low + 1);
  };
  window.addEventListener('scroll', () => { trackCurrent(); }, { passive: true });

  // ---- Drawing: pages are drawn as they come near the window, at the window's pixel density.
  // A page that moves a window's height away gives its drawing back: a long document read to
  // its end would otherwise hold a full-size bitmap of every page.
  const near = new Set();
  const release = (entry) => {
    const canvas = entry.box.querySelector('canvas');
    if (canvas) { canvas.width = 0; canvas.height = 0; canvas.remove(); }
    entry.drawn = 0;
    if (entry.page && !entry.drawing) entry.page.cleanup();
  };
  const observer = new IntersectionObserver((entries) => {
    for (const e of entries) {
      const index = Number(e.target.dataset.index);
      if (e.isIntersecting) {
        near.add(index);
      } else if (near.delete(index)) {
        release(pages[index]);
      }
    }
    drawVisible();
  }, { rootMargin: '100% 0px' });

  const loadPage = async (entry, number) => {
    if (!entry.page) entry.page = await pdf.getPage(number);
    return entry.page;
  };

  const draw = async (index) => {
    const entry = pages[index];
    const scale = zoom * (window.devicePixelRatio || 1);
    if (entry.drawing || entry.drawn === scale) return;
    entry.drawing = true;
    try {
      const page = await loadPage(entry, index + 1);
      const viewport = page.getViewport({ scale: scale * CSS_PER_PDF });
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      // Stretched with its box until a new zoom's drawing replaces it.
      canvas.style.width = '100%';
      canvas.style.height = '100%';
      await page.render({ canvasContext: canvas.getContext('2d', { alpha: false }), viewport }).promise;
      if (!near.has(index)) {
        // Scrolled away while it drew.
        canvas.width = 0;
        entry.drawn = 0;
        return;
      }
      const old = entry.box.querySelector('canvas');
      if (old) { old.width = 0; old.remove(); }
      entry.box.prepend(canvas);
      entry.drawn = scale;
      entry.box.querySelector('.failed')?.remove();
    } catch (error) {
      if (!entry.box.querySelector('.failed')) {
        const failed = document.createElement('div');
        failed.className = 'failed';
        failed.textContent = 'This page could not be shown.';
        entry.box.append(failed);
      }
      entry.drawn = scale;
    } finally {
      entry.drawing = false;
    }
    // The zoom may have changed while it drew.
    if (near.has(index) && entry.drawn !== zoom * (window.devicePixelRatio || 1)) draw(index);
  };
  const drawVisible = () => { for (const index of near) draw(index); };

  // ---- Text: every page's words in a layer of its own, so that find in page sees them all,
  // built once at zoom 1 and scaled with the page.
  const buildText = async (index) => {
    const entry = pages[index];
    try {
      const page = await loadPage(entry, index + 1);
      const viewport = page.getViewport({ scale: CSS_PER_PDF });
      if (index > 0 && (viewport.width !== entry.width || viewport.height !== entry.height)) {
        entry.width = viewport.width;
        entry.height = viewport.height;
        sizeBox(entry);
      }
      const layer = document.createElement('div');
      layer.className = 'textLayer';
      layer.style.width = `${viewport.width}px`;
      layer.style.height = `${viewport.height}px`;
      const textContent = await page.getTextContent();
      await lib.renderTextLayer({ textContent, container: layer, viewport, textDivs: [] }).promise;
      entry.text = layer;
      sizeBox(entry);
      entry.box.append(layer);
    } catch (error) {
      // A page without text still shows its drawing.
    }
  };

  const buildAllText = async () => {
    for (let i = 0; i < pages.length; ++i) {
      await buildText(i);
      // Near pages first gave the reader something; the rest follow without holding the page.
      if (i % 8 === 7) await new Promise((resolve) => setTimeout(resolve, 0));
    }
  };

  // ---- Opening
  const open = async () => {
    enable(false);
    download.disabled = true;
    let bytes;
    try {
      const response = await fetch(documentAddress, { credentials: 'omit', cache: 'no-store' });
      if (!response.ok) throw new Error(`status ${response.status}`);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      showMessage('This PDF is no longer available.', ' Reload the page to fetch it again.');
      return;
    }
    blob = new Blob([bytes], { type: 'application/pdf' });
    download.disabled = false;

    lib.GlobalWorkerOptions.workerSrc = `${origin}/pdf.worker.js`;
    const task = lib.getDocument({
      data: bytes,
      isEvalSupported: false,
      enableXfa: false,
      disableAutoFetch: true,
      useSystemFonts: true,
      fontExtraProperties: false,
    });
    task.onPassword = (answer, reason) => {
      const wrong = reason === lib.PasswordResponses.INCORRECT_PASSWORD;
      const password = window.prompt(wrong ? 'Wrong password. Enter the password of this PDF:'
                                           : 'This PDF is protected. Enter its password:', '');
      if (password === null) {
        task.destroy();
        showMessage('This PDF is protected by a password.', ' Reload the page to enter it.');
      } else {
        answer(password);
      }
    };
    try {
      pdf = await task.promise;
    } catch (error) {
      if (error && error.name === 'PasswordException') return;
      showMessage('This PDF cannot be shown.',
                  ' The file is damaged or is not a PDF. "Download" saves it as it came.');
      return;
    }

    pdf.getMetadata().then(({ info, metadata }) => {
      const title = (metadata && metadata.get('dc:title')) || (info && info.Title);
      if (typeof title === 'string' && title.trim()) {
        document.title = title.trim();
        setLabel($('file-name'), document.title);
      }
    }).catch(() => {});

    const first = await pdf.getPage(1).catch(() => null);
    const size = first ? first.getViewport({ scale: CSS_PER_PDF }) : { width: 816, height: 1056 };
    setLabel($('page-count'), `/ ${pdf.numPages}`);
    for (let i = 0; i < pdf.numPages; ++i) {
      const box = document.createElement('div');
      box.className = 'page';
      box.dataset.index = String(i);
      const entry = { box, width: size.width, height: size.height, page: i === 0 ? first : null,
                      drawn: 0, drawing: false, text: null };
      pages.push(entry);
      pagesBox.append(box);
    }
    enable(true);
    document.body.classList.remove('loading');
    zoom = fitZoom();
    applyZoom(Math.min(zoom, 2), true);
    for (const entry of pages) observer.observe(entry.box);
    const wanted = /(?:^|&)page=(\d+)/.exec(location.hash.slice(1));
    if (wanted) goTo(Number(wanted[1])); else setCurrent(1);
    buildAllText();
  };

  open();
})();
