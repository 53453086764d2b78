#include "tabs/tab_rest.h"

#include <algorithm>

#include "engine/ev_handler.h"
#include "shell/shell.h"
#include "tabs/saved_history.h"
#include "tabs/speech_handlers.h"
#include "tabs/tabs.h"

// The page's own answer is trusted: a page can only keep itself awake. Any answer but "" (an
// error, a page too busy to answer, a page that changed what the functions do) keeps the page.
const wchar_t TabRestQuestion[] = LR"JS((() => {
  const docs = [document];
  for (const f of document.querySelectorAll('iframe,frame')) {
    try { if (f.contentDocument) docs.push(f.contentDocument); } catch (e) {}
  }
  for (const d of docs)
    for (const m of d.querySelectorAll('audio,video'))
      if (!m.paused && !m.ended && !m.muted && m.volume > 0) return 'audio';
  if (typeof window.onbeforeunload === 'function') return 'asked';
  const plain = new Set(['hidden', 'submit', 'button', 'reset', 'image', 'file']);
  for (const d of docs) {
    const a = d.activeElement;
    if (d.designMode === 'on' || (a && a.isContentEditable)) return 'typing';
    for (const s of d.querySelectorAll('select')) {
      const options = [...s.options];
      if (s.multiple) {
        if (options.some(o => o.selected !== o.defaultSelected)) return 'typing';
      } else if (options.length) {
        const first = options.find(o => o.defaultSelected) || options[0];
        if (s.options[s.selectedIndex] !== first) return 'typing';
      }
    }
    for (const e of d.querySelectorAll('input,textarea')) {
      if (e.type === 'checkbox' || e.type === 'radio') {
        if (e.checked !== e.defaultChecked) return 'typing';
      } else if (!plain.has(e.type) && e.value !== e.defaultValue) {
        return 'typing';
      }
    }
  }
  return '';
})())JS";

namespace {

constexpr wchar_t kNothingToLose[] = L"\"\"";
constexpr unsigned kShortestSweepMs = 500;
constexpr unsigned kLongestSweepMs = 60000;

bool IsActiveTab(const std::shared_ptr<Tab>& tab) {
    return GetActiveTab() == tab;
}

} // namespace

bool TabMayRest(const Tab& tab, bool active, int restSeconds, unsigned long long nowMs) {
    if (active || restSeconds <= 0 || tab.incognito || !tab.alive || !tab.webview ||
        tab.restorePending || tab.pageFailed || tab.pendingNewWindow || tab.leftAtMs == 0)
        return false;
    return nowMs >= tab.leftAtMs &&
           nowMs - tab.leftAtMs >= static_cast<unsigned long long>(restSeconds) * 1000;
}

void RestIdleTabs(int restSeconds, unsigned long long nowMs) {
    if (restSeconds <= 0)
        return;
    // A copy: answers come later, but a put to rest must not change the list under the loop.
    const auto tabs = TabList;
    for (const auto& tab : tabs) {
        const bool active = IsActiveTab(tab);
        if (!active && tab->leftAtMs == 0)
            tab->leftAtMs = nowMs;
        if (tab->restAsking || !TabMayRest(*tab, active, restSeconds, nowMs))
            continue;
        if (Speech.busy && Speech.busy(tab))
            continue;
        tab->restAsking = true;
        const Microsoft::WRL::ComPtr<ICoreWebView2> asked = tab->webview;
        WithHandler<ICoreWebView2ExecuteScriptCompletedHandler>(
            [weak = std::weak_ptr<Tab>(tab), asked, leftAt = tab->leftAtMs, restSeconds,
             nowMs](HRESULT outcome, LPCWSTR json) -> HRESULT {
                auto live = weak.lock();
                if (!live)
                    return S_OK;
                live->restAsking = false;
                // Shown since it was asked (its untouched time began again), or in another view
                // by now: it stays.
                if (FAILED(outcome) || !json || std::wstring(json) != kNothingToLose ||
                    live->webview.Get() != asked.Get() || live->leftAtMs != leftAt ||
                    !TabMayRest(*live, IsActiveTab(live), restSeconds, nowMs))
                    return S_OK;
                PutTabToRest(live);
                return S_OK;
            },
            [&](ICoreWebView2ExecuteScriptCompletedHandler* handler) {
                return tab->webview->ExecuteScript(TabRestQuestion, handler);
            });
    }
}

void PutTabToRest(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->webview || IsActiveTab(tab))
        return;
    // The address it loads again: the page's, or the one it was opened with.
    if (!tab->isHome && tab->url.empty())
        tab->url = tab->requestedUrl;
    // The view's list goes with the view: the tab keeps it as saved entries around its page.
    std::vector<SessionEntry> back, forward;
    TabHistory(*tab, &back, &forward);
    tab->savedBack = std::move(back);
    tab->savedForward = std::move(forward);
    DetachDeadWebView(*tab);
    tab->find.count = 0;
    tab->find.index = -1;
    tab->restorePending = true;
    RepaintTabStrip();
}

unsigned RestSweepPeriodMs(int restSeconds) {
    if (restSeconds <= 0)
        return kLongestSweepMs;
    const unsigned long long quarter = static_cast<unsigned long long>(restSeconds) * 1000 / 4;
    return static_cast<unsigned>(
        std::clamp<unsigned long long>(quarter, kShortestSweepMs, kLongestSweepMs));
}
