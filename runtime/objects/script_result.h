// What ExecuteScriptWithResult hands the host: the script's value, or the exception it ended with.
#pragma once

#include "objects/com_object.h"

namespace rt {

// Line and column go out as they came in, with no shift between counting from 0 and from 1, so the
// maker decides the base.
class ScriptException : public ComObject<ICoreWebView2ScriptException> {
public:
    ScriptException(UINT32 line, UINT32 column, std::wstring name, std::wstring message)
        : line_(line), column_(column), name_(std::move(name)), message_(std::move(message)) {}
    HRESULT STDMETHODCALLTYPE get_LineNumber(UINT32* line) override {
        if (!line) {
            return E_POINTER;
        }
        *line = line_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ColumnNumber(UINT32* column) override {
        if (!column) {
            return E_POINTER;
        }
        *column = column_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override { return CopyOut(name_, name); }
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override {
        return CopyOut(message_, message);
    }

private:
    UINT32 line_;
    UINT32 column_;
    std::wstring name_;
    std::wstring message_;
};

class ExecuteScriptResult : public ComObject<ICoreWebView2ExecuteScriptResult> {
public:
    // A null exception is what marks success; there is no separate flag to pass.
    ExecuteScriptResult(std::wstring json, ComPtr<ICoreWebView2ScriptException> exception)
        : json_(std::move(json)), exception_(std::move(exception)) {}
    // Derived from exception_ on each call, so success and exception cannot contradict each other.
    HRESULT STDMETHODCALLTYPE get_Succeeded(BOOL* succeeded) override {
        if (!succeeded) {
            return E_POINTER;
        }
        *succeeded = exception_ ? FALSE : TRUE;
        return S_OK;
    }
    // Answers after a failure too, with whatever text the maker passed, so a host should look at
    // get_Succeeded first.
    HRESULT STDMETHODCALLTYPE get_ResultAsJson(LPWSTR* json) override {
        return CopyOut(json_, json);
    }
    // A script that succeeded gives S_OK with a null pointer, so the host must test the pointer
    // and not just the result. Otherwise the caller receives a reference of its own and releases
    // it.
    HRESULT STDMETHODCALLTYPE get_Exception(ICoreWebView2ScriptException** exception) override {
        if (!exception) {
            return E_POINTER;
        }
        *exception = nullptr;
        return exception_ ? exception_.CopyTo(exception) : S_OK;
    }

private:
    std::wstring json_;
    ComPtr<ICoreWebView2ScriptException> exception_;
};

} // namespace rt
