// The one reference-counting base of the runtime's COM objects, the list of registered event
// handlers, and the string hand-out helper.
//
// This folder holds the base and the plain objects the page layer hands to the host (event
// arguments, downloads, resource requests and responses): they sit below page/, which makes
// them, while the facades the host starts from (environment, controller, web view) sit above
// it in com/ and reach the page only downwards.
#pragma once

#include "webview_api.h"

#include <wrl/client.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace rt {

using Microsoft::WRL::ComPtr;

// Primary is the most derived interface implemented; Bases are the interfaces it extends, so
// that QueryInterface answers for each of them.
template <typename Primary, typename... Bases> class ComObject : public Primary {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Primary) ||
            ((iid == __uuidof(Bases)) || ...)) {
            *object = static_cast<Primary*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) {
            OnFinalRelease();
            delete this;
        }
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    // Runs before the object is destroyed, with the object still whole.
    virtual void OnFinalRelease() {}

private:
    std::atomic<ULONG> references_{1};
};

// Creates an object with its first reference owned by the returned pointer.
template <typename T, typename... Args> ComPtr<T> MakeCom(Args&&... args) {
    ComPtr<T> object;
    // Not Attach: mingw-w64's ComPtr::Attach adds a reference of its own.
    *object.GetAddressOf() = new T(std::forward<Args>(args)...);
    return object;
}

// Handlers registered with an add_ method; tokens are never reused.
template <typename Handler> class HandlerList {
public:
    HRESULT Add(Handler* handler, EventRegistrationToken* token) {
        if (!handler) {
            return E_INVALIDARG;
        }
        int64_t value = nextToken_++;
        handlers_.emplace_back(value, ComPtr<Handler>(handler));
        if (token) {
            token->value = value;
        }
        return S_OK;
    }
    HRESULT Remove(EventRegistrationToken token) {
        std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    bool Empty() const { return handlers_.empty(); }
    void Clear() { handlers_.clear(); }
    // Calls every handler; a handler may register more or release the sender meanwhile.
    template <typename... Args> void Invoke(Args... args) {
        auto copy = handlers_;
        for (auto& [token, handler] : copy) {
            handler->Invoke(args...);
        }
    }

private:
    int64_t nextToken_ = 1;
    std::vector<std::pair<int64_t, ComPtr<Handler>>> handlers_;
};

// Hands a string out to the caller, who frees it with CoTaskMemFree.
inline HRESULT CopyOut(const std::wstring& text, LPWSTR* out) {
    if (!out) {
        return E_POINTER;
    }
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    memcpy(copy, text.c_str(), bytes);
    *out = copy;
    return S_OK;
}

} // namespace rt
