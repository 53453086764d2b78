// A browser with its real main window and the fake engine: each test starts with no tab, a
// fresh data folder and default settings, and no message box ever blocks.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_engine.h"
#include "tabs/tabs.h"

namespace core_test {

struct ShownMessage {
    std::wstring text;
    std::wstring title;
    UINT flags;
};

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A tab whose controller has arrived: its web view is the fake's.
    std::shared_ptr<Tab> OpenTab(const std::wstring& url, bool incognito = false);
    // The fake view behind a tab (null without one).
    static fake::WebView* ViewOf(const std::shared_ptr<Tab>& tab);
    static fake::Controller* ControllerOf(const std::shared_ptr<Tab>& tab);
    std::wstring AddressText() const;
    std::wstring Caption() const;
    std::wstring DataPath(const std::wstring& name) const { return dataFolder_ + L"\\" + name; }
    void DestroyMainWindow();

    fake::ComPtr<fake::Environment> normal_;
    std::vector<ShownMessage> messages_;
    int messageAnswer_ = IDNO;
    std::wstring dataFolder_;
};

} // namespace core_test
