// Runs user code in a tab's page.
#pragma once

#include <memory>
#include <string>

struct Tab;

void RunJavaScript(const std::shared_ptr<Tab>& tab, const std::wstring& script);
