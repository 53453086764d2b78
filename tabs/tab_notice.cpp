#include "tabs/tab_notice.h"

#include "shell/shell.h"
#include "tabs/engine_return.h"
#include "tabs/tabs.h"

TabNotice NoticeFor(const Tab& tab) {
    if (tab.pageFailed)
        return {L"\u201C" + TabTitle(tab) + L"\u201D stopped working.", L"Reload"};
    if (!tab.controller && EngineGaveUp(tab.incognito))
        return {kEngineKeepsStoppingText, L"Retry"};
    return {};
}

void RunNoticeAction(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->alive)
        return;
    if (tab->pageFailed) {
        // The view itself lives on: a reload brings the page back in a new process.
        tab->pageFailed = false;
        if (tab->webview)
            tab->webview->Reload();
        LayoutMainWindow();
        RefreshChrome();
        return;
    }
    if (!tab->controller && EngineGaveUp(tab->incognito))
        RetryEngine(tab->incognito);
}

HRESULT OnPageProcessFailed(const std::weak_ptr<Tab>& weakTab, ICoreWebView2*,
                            ICoreWebView2ProcessFailedEventArgs* args) {
    auto tab = weakTab.lock();
    if (!tab || !tab->alive)
        return S_OK;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED;
    if (args)
        args->get_ProcessFailedKind(&kind);
    // The engine's own death is told by its environment and brings every tab back.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        return S_OK;
    tab->pageFailed = true;
    tab->loading = false;
    LayoutMainWindow();
    RefreshChrome();
    RepaintTabStrip();
    return S_OK;
}
