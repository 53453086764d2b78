// Runs user code in a tab's page.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct Tab;

// Receives the one-line description of a finished script (DescribeScriptResult), only while its
// tab is still open.
using ScriptResultHandler = std::function<void(const std::wstring& text)>;

void RunJavaScript(const std::shared_ptr<Tab>& tab, const std::wstring& script,
                   ScriptResultHandler done = {});

// The user's code as the body of a function: a value comes back only through "return", and an
// exception comes back as the text "Error: <message>".
std::wstring WrapUserScript(const std::wstring& script);

// One line describing a script's JSON result ("JavaScript ran", "Result: ...", "Error: ...").
std::wstring DescribeScriptResult(const std::wstring& json);

// One line describing a script that did not run to its end: an exception the wrapper could not
// catch, a syntax error above all. lineInWrapped counts from 0 in the wrapped script, whose first
// line is the wrapper's own, so it is the user's line counted from 1.
std::wstring DescribeScriptFailure(const std::wstring& name, const std::wstring& message,
                                   unsigned lineInWrapped);
