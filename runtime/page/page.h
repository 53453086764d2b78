// The page behind one web view: its DevTools sessions (the page and its out-of-process frames),
// the state the synchronous getters answer from, the document-created scripts, and the events
// raised to the host. GUI thread only.
//
// One class, one file per concern: page.cpp (lifetime, sessions, settings), navigation.cpp,
// history.cpp, host_scripts.cpp, messages.cpp (bindings), context_menu.cpp, dialogs.cpp,
// frames.cpp, viewport.cpp, new_window_targets.cpp, permissions.cpp, find.cpp (find_frames.cpp),
// page_files.cpp and status_text.cpp.
#pragma once

#include "browser/browser.h"
#include "objects/com_object.h"
#include "page/downloads.h"
#include "page/interception.h"
#include "view/page_dialog.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rt {

class ReplacingFile;
class FindJoin;
struct FindDocument;

struct PageSettings {
    bool scriptEnabled = true;
    bool webMessageEnabled = true;
    bool defaultScriptDialogsEnabled = true;
    bool statusBarEnabled = true;
    bool devToolsEnabled = true;
    bool zoomControlEnabled = true;
    std::string userAgent; // empty: the engine's own
};

// Maps a network error text ("net::ERR_NAME_NOT_RESOLVED") to the web error status.
COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatusOf(const std::string& errorText);
// The value of Runtime.evaluate's reply as the JSON text the host gets.
std::string EvaluationResultJson(const nlohmann::json& result);
// The data URL NavigateToString loads.
std::string HtmlDataUrl(const std::string& utf8Html);
// Who a dialog of a document at this address says it comes from: "a.test:8080 says" for a site,
// a neutral heading for addresses without a host (files, data, blank pages).
std::wstring DialogHeading(const std::string& url);

enum class FindStep { Start, Next, Previous, Stop };
struct FindResult {
    UINT32 count = 0;
    INT32 index = -1;
};
// The find script's answer (Runtime.evaluate's reply) within bounds: at most the most matches, an
// index among them or -1; anything else is no match.
FindResult FindResultOf(const nlohmann::json& reply);

class Page : public std::enable_shared_from_this<Page> {
public:
    // browserContextId: the browser context the target lives in, "" for the default one.
    Page(std::shared_ptr<Browser> browser, std::string targetId, std::string sessionId,
         std::string browserContextId = {});
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Subscribes to the session, sends the set-up commands and lets the paused target run;
    // ready runs once the page has answered them (false when it could not).
    void Attach(std::function<void(bool ok)> ready);
    // Closes the target; later calls fail with an error.
    void Close();
    bool IsClosed() const { return closed_; }
    const std::shared_ptr<Browser>& GetBrowser() const { return browser_; }
    // Browser-level commands about this page's data (cookies, permissions) name its context.
    const std::string& BrowserContext() const { return browserContextId_; }

    // The web view the events name as their sender (not owned).
    void SetOwner(ICoreWebView2* owner) { owner_ = owner; }
    ComPtr<ICoreWebView2> Sender() const { return ComPtr<ICoreWebView2>(owner_); }

    // New windows (new_window_targets.cpp). The page takes a new window's paused target in place of
    // its own, which it closes: the view then shows the new window, whose history starts there.
    // False when the page cannot (it is closed).
    bool AdoptTarget(const std::string& targetId, const std::string& sessionId);
    // Whether targetId is this page or one of its out-of-process frames.
    bool OwnsTarget(const std::string& targetId) const;
    // The address the page's last window.open (or link, or form) asked for; once.
    std::string TakeWindowOpenUrl() { return std::exchange(windowOpenUrl_, {}); }
    // A link the user opened in a tab or window of its own (a middle click, Ctrl+ or Shift+click):
    // Chromium opens it without an opener, right after telling the page's session.
    struct LinkTab {
        std::string url;
        bool background = false; // a tab, not a window
    };
    // Takes the oldest such link for a new target of this address (any, for a target whose
    // address is not known yet); false when the page asked for none.
    bool TakeLinkTab(const std::string& url, LinkTab* taken);

    HRESULT Navigate(const std::wstring& uri);
    HRESULT NavigateToString(const std::wstring& html);
    HRESULT Reload(bool ignoreCache = false);
    HRESULT Stop();
    HRESULT GoBack();
    HRESULT GoForward();
    HRESULT ExecuteScript(const std::wstring& script,
                          ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> handler);
    HRESULT
    ExecuteScriptWithResult(const std::wstring& script,
                            ComPtr<ICoreWebView2ExecuteScriptWithResultCompletedHandler> handler);
    // Both forms of ExecuteScript: the script evaluated in the page, done given Chromium's reply.
    HRESULT EvaluateForHost(const std::wstring& script,
                            std::function<void(const cdp::Reply&)> done);
    HRESULT
    AddScript(const std::wstring& script,
              ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> handler);
    HRESULT RemoveScript(const std::wstring& id);
    HRESULT AddWebResourceRequestedFilter(const std::wstring& uri,
                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
    // Documents of this type go to the host before the view shows them.
    HRESULT AddDocumentResponseFilter(const std::wstring& mimeType);
    HRESULT AddDownloadStartingHandler(ICoreWebView2DownloadStartingEventHandler* handler,
                                       EventRegistrationToken* token);
    // Find in page, over every frame's document (find.cpp); text is read by Start only.
    HRESULT Find(FindStep step, const std::wstring& text = {});
    // The page written to a file (page_files.cpp): done runs later with the outcome, S_OK once
    // the whole file is in place.
    HRESULT PrintToPdf(const std::wstring& path, ICoreWebView2PrintSettings* settings,
                       std::function<void(HRESULT)> done);
    HRESULT SavePage(const std::wstring& path, COREWEBVIEW2_SAVE_PAGE_KIND kind,
                     std::function<void(HRESULT)> done);
    HRESULT SaveUri(const std::wstring& uri, const std::wstring& path,
                    std::function<void(HRESULT)> done);

    // Copy and cut from the keyboard (selection.cpp): the selected text of the document that
    // holds the keyboard, whichever frame it is, to done ("" for none); a cut deletes it there
    // where it is editable.
    void ReadFocusedSelection(bool cut, std::function<void(const std::string& text)> done);

    const std::wstring& Source() const { return source_; }
    const std::wstring& Title() const { return title_; }
    // The address of the link under the pointer; empty when there is none (status_text.cpp).
    const std::wstring& StatusText() const { return statusText_; }
    // Whether the main document shows an element full screen (status_text.cpp).
    bool ContainsFullScreenElement() const { return fullScreen_; }
    bool CanGoBack() const { return canGoBack_; }
    bool CanGoForward() const { return canGoForward_; }
    // The entries the host sees (those before the view's first page left out) and the current
    // one, as JSON {"index", "entries": [{"url", "title"}]}; an empty list once closed.
    std::wstring NavigationEntriesJson() const;

    PageSettings& Settings() { return settings_; }
    void ApplyScriptEnabled();
    void ApplyUserAgent();
    std::string EffectiveUserAgent() const;
    nlohmann::json UserAgentMetadata() const;
    // Applies the profile's preferred colour scheme to the page and its frames.
    void ApplyColorScheme();
    void ResetHistory(cdp::ReplyCallback done);
    void SendToPage(const std::string& method, nlohmann::json params, cdp::ReplyCallback done);

    // The view: frames and cursor shapes go to it; it sets size, zoom and visibility.
    std::function<void(const cdp::Attachment& frame)> onFrame;
    std::function<void(const std::string& cursor)> onCursor;
    // The Windows clipboard, through the view, for the context menu's editing commands: text as
    // the page has it. Without a view, Cut, Copy and Paste do nothing.
    std::function<bool(const std::string& text)> putOnClipboard;
    std::function<std::string()> clipboardText;
    // The view shows the page's dialogs, one at a time: showDialog opens one (its answer comes
    // through done), closeDialog takes the open one away unanswered.
    std::function<void(const DialogRequest& request, DialogDone done)> showDialog;
    std::function<void()> closeDialog;
    // Asks the user in the page's dialog (dialogs.cpp). Questions wait their turn; answer runs
    // once, cancelled at once when the user refused the document's further dialogs or the page
    // has no view. script: Chromium waits on it (a script's alert, confirm or prompt).
    void AskUser(DialogRequest request, std::function<void(const DialogAnswer&)> answer,
                 bool script = false);
    void SetViewport(int width, int height, double zoom);
    void SetScreencast(bool on);

    HandlerList<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
    HandlerList<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
    HandlerList<ICoreWebView2SourceChangedEventHandler> sourceChanged;
    HandlerList<ICoreWebView2HistoryChangedEventHandler> historyChanged;
    HandlerList<ICoreWebView2DocumentTitleChangedEventHandler> documentTitleChanged;
    HandlerList<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived;
    HandlerList<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested;
    HandlerList<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
    HandlerList<ICoreWebView2PermissionRequestedEventHandler> permissionRequested;
    HandlerList<ICoreWebView2DownloadStartingEventHandler> downloadStarting;
    HandlerList<ICoreWebView2ServerCertificateErrorDetectedEventHandler> certificateErrorDetected;
    HandlerList<ICoreWebView2RenderProcessFailedEventHandler> processFailed;
    HandlerList<ICoreWebView2ContextMenuRequestedEventHandler> contextMenuRequested;
    HandlerList<ICoreWebView2FindResultChangedEventHandler> findResultChanged;
    HandlerList<ICoreWebView2DocumentResponseReceivedEventHandler> documentResponseReceived;
    HandlerList<ICoreWebView2StatusBarTextChangedEventHandler> statusBarTextChanged;
    HandlerList<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreenElementChanged;

private:
    struct Context {
        std::string frameId;
        std::string world; // "" for the page's own world
        std::string origin;
    };
    struct UserScript {
        std::string id; // the host's
        std::string source;
        std::map<std::string, std::string> sessionIds; // session id -> its id there
        // The host's completion, until the page's session has answered.
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done;
    };
    // Where a document that reported sits: its out-of-process session ("" for the page's
    // own), its frame and the runtime's world there.
    struct MenuSource {
        std::string sessionId;
        std::string frameId;
        int contextId = 0;
    };
    struct Frame {
        std::string targetId;
        // The session of the document that holds the frame: "" for the page's, or that of a
        // frame of another site the frame is in.
        std::string parentSessionId;
        std::unique_ptr<cdp::Session> session;
        std::map<int, std::string> origins;      // execution context -> origin
        std::map<int, std::string> engineWorlds; // the runtime's world's contexts -> their frame
    };

    void Subscribe();
    void SubscribeSession();
    void FetchWindow();
    void AddUserScripts(cdp::Session& session);
    void RegisterUserScript(cdp::Session& session, const UserScript& script);
    // A document asked for permissions (permissions.cpp).
    void OnPermissionAsked(const std::string& sessionId, int contextId, const std::string& origin,
                           const std::string& payload);
    void SetUpSession(cdp::Session& session, std::function<void(bool ok)> ready = {});
    void OnFrameRequestedNavigation(const nlohmann::json& params); // new_window_targets.cpp
    void OnFrameStartedNavigating(const nlohmann::json& params);
    void OnFrameNavigated(const nlohmann::json& params);
    void OnNavigatedWithinDocument(const nlohmann::json& params);
    void OnFrameStoppedLoading(const nlohmann::json& params);
    void OnBindingCalled(const nlohmann::json& params);
    void OnEngineReport(const std::string& payload, int contextId);
    // A document asked for the context menu (context_menu.cpp); the menu's editing commands
    // act there.
    void OnContextMenuReport(const nlohmann::json& report, const MenuSource& source);
    // A report of the engine helper in a frame other than the main one: its menu requests and
    // cursor shapes count (the title is the main frame's), and where its links go when
    // linksCount (a frame of the main frame's origin).
    void OnFrameEngineReport(const MenuSource& source, const std::string& payload,
                             bool linksCount = false);
    // Carries out the engine's editing command on a menu request's target (context_menu.cpp).
    void RunMenuCommand(const std::string& name, const std::string& selection,
                        const MenuSource& source);
    // Where frameId's viewport starts in the main frame's, in CSS pixels: the offsets of the
    // elements that hold it and its ancestors, scrolling included. ok false when a frame went.
    void FrameOffset(const std::string& sessionId, const std::string& frameId, int depth,
                     std::function<void(bool ok, double x, double y)> done);
    // A document of the main frame's origin reported the link under the pointer (status_text.cpp).
    void OnLinkReport(const nlohmann::json& value);
    void SetStatusText(const std::wstring& text);
    void SetFullScreen(bool fullScreen);
    // The origin of the main frame's document; empty while it is not known.
    std::string MainFrameOrigin() const;
    void OnDialogOpening(const nlohmann::json& params);
    void OnDialogClosed(const nlohmann::json& params);
    void ShowNextDialog();
    void OnDialogAnswered(const DialogAnswer& answer);
    // Takes the waiting script dialogs away unanswered (Chromium closed them, or their target
    // went); the view's open one too, if it is one of them.
    void DropScriptDialogs();
    // Answers every waiting question as cancelled.
    void RefuseWaitingDialogs();
    void OnChildAttached(const nlohmann::json& params);
    // A target attached under the session parentSessionId ("" for the page's own).
    void AttachChild(const nlohmann::json& params, const std::string& parentSessionId);
    void OnChildDetached(const nlohmann::json& params);
    void OnDownloadWillBegin(const nlohmann::json& params);
    void OnCertificateError(const nlohmann::json& params);
    void OnScreencastFrame(const nlohmann::json& params, const cdp::Attachment& frame);
    void OnTargetGone();
    // The renderer behind the page ended: the target stays, blank, until it is reloaded.
    void OnRendererGone();
    enum class HistoryRead { Unchanged, Changed, Failed };
    // Reads the history; with committedUrl, reads again (up to retries times) while the current
    // entry is not that page yet.
    void RefreshHistory(std::function<void(HistoryRead)> then, std::string committedUrl = {},
                        int retries = 0);
    void CompleteNavigation();
    // The runtime's blank page before the first page of a view is no step back: the entries
    // before the first page are left out, then dropped from Chromium's history too.
    void ForgetEntriesBeforeFirstPage();
    // The entries the host sees (the hidden ones left out) and the current one's place among them.
    std::pair<std::vector<int>, int> VisibleHistory(const std::vector<int>& ids, int index) const;
    void UpdateHistoryFlags();
    void StepHistory(int step);
    void TakeWaitingStep();
    void SetSource(const std::wstring& source);
    void SetTitle(const std::wstring& title);
    void ApplyViewport();
    // Asks for a picture of the page at its new size rather than waiting for the screencast,
    // which may send none until the page next changes (viewport.cpp).
    void AskForFrameAtSize();
    void TakeFrameAtSize(int ask);
    // The size the page's frames have at the current viewport and zoom.
    std::pair<int, int> FrameSize() const;
    void RaiseNavigationStarting(const std::wstring& uri);
    void RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
    // The execution context of the runtime's world in the main frame's document; 0 when unknown.
    int EngineWorldOfMainFrame() const;
    // The same for frameId's document in a session ("" for the page's own).
    int EngineWorldOf(const std::string& sessionId, const std::string& frameId) const;
    // The session of that id ("" for the page's own); null when it went.
    cdp::Session* SessionOf(const std::string& sessionId) const;

    // Find in page (find.cpp). Calls run one after another, each in rounds over the documents of
    // every frame: their frame trees, their searches, then the current match's highlight.
    struct FindCall {
        FindStep step = FindStep::Stop;
        std::string text; // Start's
    };
    // The call a round of answers belongs to; answers of an earlier one are dropped.
    struct FindTurn {
        int epoch = 0;
        int generation = 0;
    };
    bool IsFindTurn(const FindTurn& turn) const {
        return turn.epoch == findEpoch_ && turn.generation == generation_;
    }
    void RunNextFind();
    void FindInDocuments(const FindCall& call, std::shared_ptr<std::vector<FindDocument>> docs);
    // The current match after a step, among all frames' matches (-1 for none); remembers it.
    int StepFindIndex(std::vector<FindDocument>& docs, const std::vector<size_t>& order,
                      FindStep step, UINT32 total);
    void ShowFindResult(std::shared_ptr<std::vector<FindDocument>> docs,
                        const std::vector<size_t>& order);
    void ScrollFrameIntoView(std::shared_ptr<std::vector<FindDocument>> docs, size_t doc,
                             int depth, std::function<void()> done);
    // A frame's session went: the answers the running find waits for from it will not come.
    void DropFromFind(const std::string& sessionId);

    std::shared_ptr<Browser> browser_;
    std::string targetId_;
    std::string browserContextId_;
    std::unique_ptr<cdp::Session> session_;
    std::map<std::string, Frame> frames_; // out-of-process frames by session id
    std::map<int, Context> contexts_;
    // Counts the targets the page has shown: replies for an earlier one are stale.
    int generation_ = 0;
    ICoreWebView2* owner_ = nullptr;
    bool closed_ = false;
    PageSettings settings_;

    std::wstring source_;
    std::wstring title_;
    std::wstring statusText_;
    bool fullScreen_ = false;
    // The shown document has reported its title since it committed. A document brought back from
    // the back-forward cache reports nothing (its title did not change); the history entry's title,
    // read before every completion, then stands in for it.
    bool titleReported_ = false;
    std::string entryUrl_; // the current history entry at the last read
    std::wstring entryTitle_;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    std::vector<int> historyIds_;
    // Each entry's address and title at the last read, beside historyIds_.
    std::vector<std::pair<std::string, std::string>> historyEntries_;
    int historyIndex_ = -1;
    int historyRefreshes_ = 0; // history requests in flight
    // Back (-1) or Forward (+1) asked for while a commit's history read was in flight: taken from
    // the history that read brings, not from the one before the commit.
    int stepWaiting_ = 0;
    bool completionWaiting_ = false; // a stop event waits for the history to arrive
    bool historyOwed_ = false;       // a commit's HistoryChanged waits for a history read
    bool firstPagePending_ = true;   // the view's first page has not committed yet
    bool hostNavigated_ = false;     // the host has asked for a page
    std::string firstPageUrl_;       // committed, its history entry not read yet
    std::set<int> hiddenEntries_;    // the runtime's own entries before the first page

    // The main-frame navigation in progress.
    bool navigating_ = false;
    bool committed_ = false;
    bool failed_ = false;
    std::string navigationError_;
    std::string navigationUrl_;
    bool historyNavigation_ = false; // Back, Forward or a history entry the host asked for

    std::vector<UserScript> scripts_;
    std::shared_ptr<Interception> interception_; // made by Attach
    std::shared_ptr<Downloads> downloads_;       // the profile's, taken by Attach
    std::string windowOpenUrl_;
    std::deque<LinkTab> linkTabs_; // oldest first

    struct PendingDialog {
        DialogRequest request;
        std::function<void(const DialogAnswer&)> answer;
        bool script = false;
    };
    std::deque<PendingDialog> dialogs_; // the front one is on show
    int dialogsAsked_ = 0;              // by the current document
    bool dialogsRefused_ = false;       // the user refused the document's further dialogs

    int windowId_ = 0;
    int width_ = 0;
    int height_ = 0;
    double zoom_ = 1.0;
    bool screencast_ = false;
    bool framed_ = false;          // the screencast has brought a frame
    // A new window's target was taken over and its first document has not stopped loading yet.
    bool adoptedLoading_ = false;
    bool frameAsked_ = false;      // a picture at the new size is on its way
    DWORD frameAskedAt_ = 0;
    int frameAsks_ = 0; // pictures asked for; the answer to the latest alone counts
    std::pair<int, int> askedFor_{0, 0}; // the frame size the latest picture was asked for
    int lateFrameAsks_ = 0; // asked for by frames of another size, since the size was set
    bool frameAskedAgain_ = false; // the size changed again meanwhile
    int frameAskTries_ = 0;        // pictures taken before the page had its new size
    bool sizedFrameCame_ = false;  // the screencast brought a frame at the size asked for
    bool resizedWhileHidden_ = false;
    std::deque<FindCall> findQueue_; // waiting their turn
    bool findRunning_ = false;
    int findGeneration_ = 0;           // the generation_ the running call started in
    int findEpoch_ = 0;                // counts the calls run
    ULONGLONG findStartedAt_ = 0;      // when the running call started (GetTickCount64)
    std::shared_ptr<FindJoin> findJoin_; // the answers the running call's round waits for
    std::string findText_;             // what the last Start looks for
    int findIndex_ = -1;               // the current match among all frames' matches
    // The current match's frame and place among its matches, and the frames before it.
    std::string findFrame_;
    int findLocal_ = -1;
    std::set<std::string> findFramesBefore_;

    // Copies the rest of a printed document's stream into file (page_files.cpp).
    void CopyStream(std::string handle, std::shared_ptr<ReplacingFile> file,
                    std::function<void(HRESULT)> done);
};

// The live pages of a browser, for profile-wide operations.
std::vector<std::shared_ptr<Page>> PagesOf(const Browser& browser);
void TrackPage(const std::shared_ptr<Page>& page);

} // namespace rt
