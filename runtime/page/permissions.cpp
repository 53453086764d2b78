/*
 * Decides permission requests that documents make through replaced web APIs. The script sends an
 * id and capability names; HandlePermissionRequest turns them into a Request, which takes one
 * capability at a time: the host's event handlers first, then the user if the host left the state
 * at default. A decision is stored in Chromium for the origin before the next capability is taken,
 * and the final yes or no goes back as a script that settles the promise waiting under that id.
 * Page is held weakly throughout, so a closed page ends the sequence without an answer.
 */
#include "page/permissions.h"

#include "browser/launcher.h"
#include "core/json_bounds.h"
#include "page/page.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// Each replaced function waits for decide() and then calls the native one, which by then meets the
// stored permission. Only getUserMedia acts on a refusal itself; the others call the native
// function either way and let Chromium answer. A binding call that throws counts as a refusal, and
// an answer for an unknown or already settled id is ignored. watchPosition returns its own id, say
// 1, mapped to null until decided: clearWatch(1) before that removes the entry and the native
// watch never starts, afterwards it clears the native id stored there.
const char* const kPermissionShimScript = R"JS((() => {
  const ask = globalThis.__qbEnginePermission;
  if (typeof ask !== 'function') return;
  try { delete globalThis.__qbEnginePermission; } catch (e) {}
  const waiting = new Map();
  let last = 0;
  // Settles once the runtime has decided every capability and told Chromium: true when all
  // were allowed.
  const decide = (kinds) => new Promise((resolve) => {
    const id = ++last;
    waiting.set(id, resolve);
    try { ask(JSON.stringify({ id, kinds })); } catch (e) { waiting.delete(id); resolve(false); }
  });
  Object.defineProperty(globalThis, '__qbEnginePermissionDecided', { value: (id, allowed) => {
    const resolve = waiting.get(id);
    if (resolve) { waiting.delete(id); resolve(allowed === true); }
  }});
  const replace = (owner, name, make) => {
    const native = owner && owner[name];
    if (typeof native !== 'function') return;
    const stand = make(native);
    Object.defineProperty(stand, 'name', { value: name });
    Object.defineProperty(stand, 'length', { value: native.length });
    const was = Object.getOwnPropertyDescriptor(owner, name) || {};
    Object.defineProperty(owner, name, { value: stand, writable: was.writable !== false,
      enumerable: !!was.enumerable, configurable: true });
  };
  const refusal = () => new DOMException('Permission denied', 'NotAllowedError');
  const mediaKinds = (constraints) => {
    const kinds = [];
    if (constraints && constraints.video) kinds.push('camera');
    if (constraints && constraints.audio) kinds.push('microphone');
    return kinds;
  };

  // Without a device Chromium reports a missing device before a refusal: a refusal is made here.
  replace(globalThis.MediaDevices && MediaDevices.prototype, 'getUserMedia', (native) =>
    function (constraints) {
      const kinds = mediaKinds(constraints);
      if (!kinds.length) return native.apply(this, arguments);
      const args = arguments;
      return decide(kinds).then((allowed) =>
        allowed ? native.apply(this, args) : Promise.reject(refusal()));
    });
  for (const name of ['getUserMedia', 'webkitGetUserMedia']) {
    replace(globalThis.Navigator && Navigator.prototype, name, (native) =>
      function (constraints, success, failure) {
        const kinds = mediaKinds(constraints);
        if (!kinds.length) return native.apply(this, arguments);
        const args = arguments;
        decide(kinds).then((allowed) => {
          if (allowed) native.apply(this, args);
          else if (typeof failure === 'function') failure(refusal());
        });
      });
  }

  // Watch ids are handed out at once; the native watch starts once decided.
  const geolocation = globalThis.Geolocation && Geolocation.prototype;
  const watches = new Map();
  let lastWatch = 0;
  replace(geolocation, 'getCurrentPosition', (native) => function (success) {
    if (typeof success !== 'function') return native.apply(this, arguments);
    const args = arguments;
    decide(['geolocation']).then(() => native.apply(this, args));
  });
  replace(geolocation, 'watchPosition', (native) => function (success) {
    if (typeof success !== 'function') return native.apply(this, arguments);
    const args = arguments;
    const id = ++lastWatch;
    watches.set(id, null);
    decide(['geolocation']).then(() => {
      if (watches.has(id)) watches.set(id, native.apply(this, args));
    });
    return id;
  });
  replace(geolocation, 'clearWatch', (native) => function (id) {
    if (!watches.has(id)) return;
    const started = watches.get(id);
    watches.delete(id);
    if (started !== null) native.call(this, started);
  });

  replace(globalThis.Notification, 'requestPermission', (native) => function (callback) {
    return decide(['notifications']).then(() => native.call(this)).then((state) => {
      if (typeof callback === 'function') { try { callback(state); } catch (e) {} }
      return state;
    });
  });

  for (const name of ['read', 'readText']) {
    replace(globalThis.Clipboard && Clipboard.prototype, name, (native) => function () {
      const args = arguments;
      return decide(['clipboard-read']).then(() => native.apply(this, args));
    });
  }

  replace(globalThis.Sensor && Sensor.prototype, 'start', (native) => function () {
    const args = arguments;
    decide(['sensors']).then(() => native.apply(this, args));
  });
})();)JS";

namespace {

// Ties together the names one permission goes by: in the script, in the host's event, in Chromium
// and in the question to the user.
struct Capability {
    // Must match the string the script passes to decide(); a name without an entry is skipped.
    const char* shimName;
    COREWEBVIEW2_PERMISSION_KIND kind;
    // Needs at least one name: Request::Apply moves on when the last reply arrives, so an empty
    // list would stall the request.
    std::vector<const char*> chromiumNames;
    const wchar_t* wants; // "<site> wants to …"
};

// Requests and their pending callbacks keep pointers into this table, which is why it is static
// and const: the entries must outlive them and never move.
const std::vector<Capability>& Capabilities() {
    static const std::vector<Capability> table = {
        {"camera", COREWEBVIEW2_PERMISSION_KIND_CAMERA, {"camera"}, L"use your camera"},
        {"microphone",
         COREWEBVIEW2_PERMISSION_KIND_MICROPHONE,
         {"microphone"},
         L"use your microphone"},
        {"geolocation",
         COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION,
         {"geolocation"},
         L"know your location"},
        {"notifications",
         COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS,
         {"notifications"},
         L"show notifications"},
        {"clipboard-read",
         COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ,
         {"clipboard-read"},
         L"see text and images you copy"},
        {"sensors",
         COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS,
         {"accelerometer", "gyroscope", "magnetometer"},
         L"use your device's motion sensors"},
    };
    return table;
}

// For id 3 and a refusal the call ends in (3, false). The && guard makes the script do nothing in
// a document that lacks the callback.
std::string DecidedScript(int id, bool allowed) {
    return "globalThis.__qbEnginePermissionDecided && globalThis.__qbEnginePermissionDecided(" +
           std::to_string(id) + ", " + (allowed ? "true" : "false") + ")";
}

// Carries one capability to the host's handlers and their verdict back. Request::Next reads the
// state as soon as the event call returns, so a state set later has no effect.
class PermissionArgs : public ComObject<ICoreWebView2PermissionRequestedEventArgs> {
public:
    PermissionArgs(COREWEBVIEW2_PERMISSION_KIND kind, std::wstring uri)
        : kind_(kind), uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
        if (!kind) {
            return E_POINTER;
        }
        *kind = kind_;
        return S_OK;
    }
    // An unknown value is rejected and leaves the earlier state in place; among valid calls the
    // last one wins.
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
        if (state != COREWEBVIEW2_PERMISSION_STATE_DEFAULT &&
            state != COREWEBVIEW2_PERMISSION_STATE_ALLOW &&
            state != COREWEBVIEW2_PERMISSION_STATE_DENY) {
            return E_INVALIDARG;
        }
        state_ = state;
        return S_OK;
    }
    // Request passes the origin here, not the document's full address.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return CopyOut(uri_, uri); }
    COREWEBVIEW2_PERMISSION_STATE State() const { return state_; }

private:
    COREWEBVIEW2_PERMISSION_KIND kind_;
    std::wstring uri_;
    COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

// One request of a document: its capabilities decided one after the other, the first refusal
// ending it.
class Request : public std::enable_shared_from_this<Request> {
public:
    Request(std::weak_ptr<Page> page, std::string origin, int id,
            std::vector<const Capability*> capabilities,
            std::function<void(const std::string&)> answer)
        : page_(std::move(page)), origin_(std::move(origin)), id_(id),
          capabilities_(std::move(capabilities)), answer_(std::move(answer)) {}

    void Next();

private:
    void AskUser(const Capability& capability);
    void Apply(const Capability& capability, bool allow);
    void Finish();

    // Weak, so a question left open does not keep the page alive; each step locks it again.
    std::weak_ptr<Page> page_;
    std::string origin_;
    int id_;
    std::vector<const Capability*> capabilities_;
    std::function<void(const std::string&)> answer_;
    // Index of the next capability to decide; it moves forward before the host is asked.
    size_t next_ = 0;
    // Starts true and can only turn false, since Apply combines it with each decision by &&.
    bool allowed_ = true;
};

// Runs once per capability and once more to finish. With camera and microphone asked for, a
// refused camera makes the second run finish with false and the microphone is never raised; if
// both are allowed, the third run finds next_ equal to 2 and finishes with true.
void Request::Next() {
    auto page = page_.lock();
    if (!page || page->IsClosed()) {
        return; // the document went with its page
    }
    if (!allowed_ || next_ == capabilities_.size()) {
        Finish();
        return;
    }
    const Capability& capability = *capabilities_[next_++];
    auto args = MakeCom<PermissionArgs>(capability.kind, Widen(origin_));
    page->permissionRequested.Invoke(page->Sender().Get(), args.Get());
    switch (args->State()) {
    case COREWEBVIEW2_PERMISSION_STATE_ALLOW:
        Apply(capability, true);
        break;
    case COREWEBVIEW2_PERMISSION_STATE_DENY:
        Apply(capability, false);
        break;
    // No handler set a state, or one set it back to default, so the user decides.
    default:
        AskUser(capability);
        break;
    }
}

void Request::AskUser(const Capability& capability) {
    auto page = page_.lock();
    DialogRequest request;
    request.kind = DialogKind::Confirm;
    request.heading = L"Permission request";
    request.message = Widen(origin_) + L" wants to " + capability.wants + L".";
    request.okLabel = L"Allow";
    request.cancelLabel = L"Block";
    // The callback's shared pointer keeps this Request alive while the question is open; the
    // captured reference stays valid because it points into the static table.
    page->AskUser(std::move(request),
                  [self = shared_from_this(), &capability](const DialogAnswer& answer) {
                      // A question nobody saw (the page was refused any more) refuses this
                      // call alone: it is no decision of the user's to keep for the site.
                      if (answer.asked) {
                          self->Apply(capability, answer.ok);
                      } else {
                          // Apply is bypassed so that nothing is stored in Chromium; the false
                          // flag makes Next finish at once.
                          self->allowed_ = false;
                          self->Next();
                      }
                  });
}

// Records a decision and stores it in Chromium, then continues with Next. The page is checked
// again because it may have closed while the user was being asked.
void Request::Apply(const Capability& capability, bool allow) {
    auto page = page_.lock();
    if (!page || page->IsClosed()) {
        return;
    }
    allowed_ = allowed_ && allow;
    // An opaque origin ("null") cannot hold a permission; Chromium refuses it anyway.
    if (origin_.empty() || origin_ == "null") {
        Next();
        return;
    }
    // Shared by the callbacks because they run after this function's locals are gone. For sensors
    // it starts at 3, and the third reply calls Next.
    auto waiting = std::make_shared<size_t>(capability.chromiumNames.size());
    auto self = shared_from_this();
    for (const char* name : capability.chromiumNames) {
        // The permission is set for this origin within the page's own browser context. Waiting for
        // the replies matters: the script calls the native function as soon as it is answered, and
        // the setting has to be in place by then.
        cdp::BrowserSetPermission(page->GetBrowser()->Root(), name, allow ? "granted" : "denied",
                                  origin_, page->BrowserContext(),
                                  [self, waiting](const cdp::Reply&) {
                                      // The reply's content is not looked at, so an error reply
                                      // counts down as well.
                                      if (--*waiting == 0) {
                                          self->Next();
                                      }
                                  });
    }
}

void Request::Finish() {
    answer_(DecidedScript(id_, allowed_));
}

// Handles what the script of a document of origin sent. answer runs a script in that document.
void HandlePermissionRequest(const std::shared_ptr<Page>& page, const std::string& origin,
                             const std::string& payload,
                             std::function<void(const std::string& script)> answer) {
    // Nesting depth is checked on the raw text, before the parser builds a tree from it.
    if (!JsonDepthWithin(payload)) {
        return;
    }
    auto request = nlohmann::json::parse(payload, nullptr, false);
    // With exceptions turned off, malformed text parses to a discarded value, which is no object
    // and ends here. Without an integer id there is no promise to settle, so no answer is sent.
    if (!request.is_object() || !request.contains("id") || !request["id"].is_number_integer()) {
        return;
    }
    std::vector<const Capability*> capabilities;
    if (request.contains("kinds") && request["kinds"].is_array()) {
        // Keeps the order the script gave, which is the order of the questions. A name listed
        // twice is decided twice.
        for (const auto& kind : request["kinds"]) {
            for (const auto& capability : Capabilities()) {
                // The type test comes first because get<std::string>() throws on a value that is
                // not a string.
                if (kind.is_string() && kind.get<std::string>() == capability.shimName) {
                    capabilities.push_back(&capability);
                }
            }
        }
    }
    int id = request["id"].get<int>();
    // Nothing recognised counts as a refusal, answered at once so that the promise in the document
    // does not stay pending.
    if (capabilities.empty()) {
        answer(DecidedScript(id, false));
        return;
    }
    // Request has to be owned by a shared_ptr, as its steps call shared_from_this(). After this
    // function returns, the pending callbacks alone keep it alive.
    auto asking =
        std::make_shared<Request>(page, origin, id, std::move(capabilities), std::move(answer));
    asking->Next();
}

} // namespace

void Page::OnPermissionAsked(const std::string& sessionId, int contextId, const std::string& origin,
                             const std::string& payload) {
    // The answer callback may be held until the user replies, so it takes a weak pointer and drops
    // the answer if the page is gone or closed.
    std::weak_ptr<Page> self = weak_from_this();
    // The answer goes to the document that asked, wherever it is by then.
    HandlePermissionRequest(shared_from_this(), origin, payload,
                            [self, sessionId, contextId](const std::string& script) {
                                auto page = self.lock();
                                if (page && !page->closed_) {
                                    // contextId picks the script context that asked within the
                                    // session, and so the one whose waiting map holds the id.
                                    page->browser_->Conn()->Send(
                                        sessionId, "Runtime.evaluate",
                                        {{"expression", script}, {"contextId", contextId}});
                                }
                            });
}

} // namespace rt
