// What the tab area shows in place of a page that cannot be shown: a page whose process died
// (with Reload), or tabs whose engine the browser stopped bringing back (with Retry).
#pragma once

#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

struct TabNotice {
    std::wstring text;   // empty: no notice, the page shows
    std::wstring action; // the button's label
};

// The notice of a tab as it is now.
TabNotice NoticeFor(const Tab& tab);

// The notice's button: reloads the failed page, or starts the tab's engine again.
void RunNoticeAction(const std::shared_ptr<Tab>& tab);

// The process behind the tab's page ended or stopped answering: the tab shows its notice until
// it is reloaded or navigated. Other tabs are not touched.
HRESULT OnPageProcessFailed(const std::weak_ptr<Tab>& weakTab, ICoreWebView2* sender,
                            ICoreWebView2ProcessFailedEventArgs* args);
