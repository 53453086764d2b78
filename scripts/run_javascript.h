// Runs user code in a tab's page.
#pragma once

#include <memory>
#include <string>

struct Tab;

void RunJavaScript(const std::shared_ptr<Tab>& tab, const std::wstring& script);

// The user's code as the body of a function: a value comes back only through "return", and an
// exception comes back as the text "Error: <message>".
std::wstring WrapUserScript(const std::wstring& script);

// One line describing a script's JSON result ("JavaScript ran", "Result: ...", "Error: ...").
std::wstring DescribeScriptResult(const std::wstring& json);
