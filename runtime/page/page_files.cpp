// The page written to files: printed as a PDF (Page.printToPDF, read back as a stream in pieces
// so a long document never travels as one message), or saved as a single-file archive
// (Page.captureSnapshot) or as its markup. The runtime writes every file itself, whole or not
// at all.
#include "page/page_private.h"

#include "browser/launcher.h"
#include "core/base64.h"
#include "core/replacing_file.h"
#include "objects/print_settings.h"

namespace rt {

namespace {

// Bytes asked of the printed document's stream at a time.
constexpr int kStreamPiece = 1 << 20;

// The answer for a reply that failed or lacks what it must hold, and for one that comes after the
// Page object itself is gone.
const HRESULT kEngineFailed = E_FAIL;

// The document's markup as a file of its own would hold it: its doctype, then the root element.
constexpr char kMarkupScript[] =
    "(() => { const d = document.doctype;"
    " return (d ? new XMLSerializer().serializeToString(d) + '\\n' : '') +"
    " (document.documentElement ? document.documentElement.outerHTML : ''); })()";

// For content already in memory in one piece. Each step runs only if the one before succeeded, so
// Commit is never reached after a failed Open or Append, and the first failure is the one
// returned.
HRESULT WriteWhole(const std::wstring& path, const std::string& bytes) {
    ReplacingFile file;
    HRESULT result = file.Open(path);
    if (SUCCEEDED(result)) {
        result = file.Append(bytes.data(), bytes.size());
    }
    if (SUCCEEDED(result)) {
        result = file.Commit();
    }
    return result;
}

// Accepts a drive path with its root or a path that begins with two backslashes. "C:\a" and "C:/a"
// pass; "C:a" fails because the third character is no slash, and "C:" fails on length, which also
// keeps path[2] in range. A path without a root would depend on the process's current directory.
bool IsAbsolutePath(const std::wstring& path) {
    return path.size() > 2 && ((path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                               (path[0] == L'\\' && path[1] == L'\\'));
}

} // namespace

// A failure returned from here means that done will not be called. Once S_OK is returned the
// outcome comes through done alone, after the engine has printed and CopyStream has drained the
// stream.
HRESULT Page::PrintToPdf(const std::wstring& path, ICoreWebView2PrintSettings* settings,
                         std::function<void(HRESULT)> done) {
    if (!IsAbsolutePath(path) || !done) {
        return E_INVALIDARG;
    }
    if (closed_) {
        return kClosed;
    }
    // The settings are read during this call and the callback does not hold them, so what the host
    // does to the object afterwards has no effect on this print.
    PrintOptions options;
    if (!ReadPrintOptions(settings, &options)) {
        return E_INVALIDARG;
    }
    // The pending request holds the page weakly and so does not keep it alive; path and done are
    // copied into the callback, which can still answer when the page is gone.
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    cdp::PagePrintToPdf(*session_, PrintToPdfParams(options),
                        [self, generation, path, done](const cdp::Reply& reply) {
                            auto page = self.lock();
                            // The reply counts only if the page is open and generation_ is what it
                            // was at the request. A page that still exists but fails this answers
                            // kClosed; one that was destroyed answers kEngineFailed.
                            if (!page || page->closed_ || page->generation_ != generation) {
                                done(page ? kClosed : kEngineFailed);
                                return;
                            }
                            // A failed reply and a reply without a stream both end as an empty
                            // handle, so one test covers them.
                            const std::string handle =
                                reply.ok ? reply.result.value("stream", "") : "";
                            if (handle.empty()) {
                                done(kEngineFailed);
                                return;
                            }
                            auto file = std::make_shared<ReplacingFile>();
                            if (HRESULT opened = file->Open(path); FAILED(opened)) {
                                // The engine already holds an open stream here, and CopyStream,
                                // which would close it at the end, is not reached.
                                cdp::IOClose(*page->session_, handle);
                                done(opened);
                                return;
                            }
                            page->CopyStream(handle, std::move(file), done);
                        });
    return S_OK;
}

// Each call asks for one piece, and its reply either asks for the next through another call or
// ends the copy. A piece is appended before the next is requested, which keeps the bytes in order.
// With full pieces of 1,048,576 bytes, a stream of 2,500,000 takes two of them and a third of
// 402,848. The shared file lives as long as some callback holds it.
void Page::CopyStream(std::string handle, std::shared_ptr<ReplacingFile> file,
                      std::function<void(HRESULT)> done) {
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    cdp::IORead(*session_, handle, kStreamPiece,
                [self, generation, handle, file, done](const cdp::Reply& reply) {
                    auto page = self.lock();
                    if (!page || page->closed_ || page->generation_ != generation) {
                        done(page ? kClosed : kEngineFailed);
                        return;
                    }
                    // Closes the engine's stream and answers done. It captures by reference, so it
                    // may be used only while this reply is being handled; each use must be
                    // followed by a return, or done would be called twice.
                    auto fail = [&](HRESULT why) {
                        cdp::IOClose(*page->session_, handle);
                        done(why);
                    };
                    if (!reply.ok || !reply.result.is_object()) {
                        fail(kEngineFailed);
                        return;
                    }
                    const std::string data = reply.result.value("data", "");
                    HRESULT written = S_OK;
                    // The reply says how the piece is encoded, and a missing flag means plain
                    // text. Base64 must be decoded before it is written: the four characters
                    // "JVBE" stand for the three bytes "%PD".
                    if (reply.result.value("base64Encoded", false)) {
                        auto bytes = DecodeBase64(data);
                        if (!bytes) {
                            fail(kEngineFailed);
                            return;
                        }
                        written = file->Append(bytes->data(), bytes->size());
                    } else {
                        written = file->Append(data.data(), data.size());
                    }
                    if (FAILED(written)) {
                        fail(written);
                        return;
                    }
                    // Checked after the append because the last piece can carry data along with
                    // the end mark. A missing mark counts as more to come.
                    if (!reply.result.value("eof", false)) {
                        page->CopyStream(handle, file, done);
                        return;
                    }
                    cdp::IOClose(*page->session_, handle);
                    // The copy succeeds only if Commit does, so its result is the answer.
                    done(file->Commit());
                });
}

// Downloads through the engine, then shares CopyStream with PrintToPdf. The return value and done
// divide the outcome in the same way.
HRESULT Page::SaveUri(const std::wstring& uri, const std::wstring& path,
                      std::function<void(HRESULT)> done) {
    const std::wstring scheme = uri.substr(0, uri.find(L':'));
    const bool web =
        _wcsicmp(scheme.c_str(), L"http") == 0 || _wcsicmp(scheme.c_str(), L"https") == 0;
    if (!web || uri.find(L"://") != scheme.size() || !IsAbsolutePath(path) || !done) {
        return E_INVALIDARG;
    }
    if (closed_) {
        return kClosed;
    }
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    cdp::NetworkLoadNetworkResource(
        *session_, targetId_, Narrow(uri), [self, generation, path, done](const cdp::Reply& reply) {
            auto page = self.lock();
            if (!page || page->closed_ || page->generation_ != generation) {
                done(page ? kClosed : kEngineFailed);
                return;
            }
            const nlohmann::json resource =
                reply.ok ? reply.result.value("resource", nlohmann::json::object())
                         : nlohmann::json::object();
            // Read before success is judged, because a refused load, such as a 404 with a body,
            // may have a stream that needs closing.
            const std::string handle = resource.value("stream", "");
            const int status = resource.value("httpStatusCode", 0);
            // Only 2xx is saved, so an error page never becomes the file: 204 passes, 304 and 404
            // do not. A missing status reads as 0 and fails too.
            if (!resource.value("success", false) || status < 200 || status > 299) {
                if (!handle.empty()) {
                    cdp::IOClose(*page->session_, handle);
                }
                done(kEngineFailed);
                return;
            }
            auto file = std::make_shared<ReplacingFile>();
            if (HRESULT opened = file->Open(path); FAILED(opened)) {
                if (!handle.empty()) {
                    cdp::IOClose(*page->session_, handle);
                }
                done(opened);
                return;
            }
            if (handle.empty()) { // an empty body comes without a stream
                // Nothing has been appended, so an empty body is saved as an empty file and counts
                // as success.
                done(file->Commit());
                return;
            }
            page->CopyStream(handle, std::move(file), done);
        });
    return S_OK;
}

// Unlike the streamed saves, both kinds get their whole text in a single reply, which the write
// lambda below checks and saves in one go.
HRESULT Page::SavePage(const std::wstring& path, COREWEBVIEW2_SAVE_PAGE_KIND kind,
                       std::function<void(HRESULT)> done) {
    if (!IsAbsolutePath(path) || !done ||
        (kind != COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE &&
         kind != COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY)) {
        return E_INVALIDARG;
    }
    if (closed_) {
        return kClosed;
    }
    std::weak_ptr<Page> self = weak_from_this();
    const int generation = generation_;
    // Everything is captured by value because a copy of this lambda outlives the call inside the
    // engine's callback. The markup flag tells which of the two reply shapes to expect.
    auto write = [self, generation, path, done](const cdp::Reply& reply, bool markup) {
        auto page = self.lock();
        if (!page || page->closed_ || page->generation_ != generation) {
            done(page ? kClosed : kEngineFailed);
            return;
        }
        if (!reply.ok || !reply.result.is_object()) {
            done(kEngineFailed);
            return;
        }
        // Points into the reply rather than copying a possibly large text, so it is valid only
        // while the reply is being handled.
        const nlohmann::json* text = nullptr;
        if (!markup) {
            // The key is tested first because operator[] on a const json object must not be given
            // a key that is absent.
            text = reply.result.contains("data") ? &reply.result["data"] : nullptr;
        } else if (!reply.result.contains("exceptionDetails") && reply.result.contains("result") &&
                   reply.result["result"].is_object() && reply.result["result"].contains("value")) {
            text = &reply.result["result"]["value"];
        }
        if (!text || !text->is_string()) {
            done(kEngineFailed);
            return;
        }
        // An empty string is still text: a document with neither doctype nor root element is saved
        // as an empty file.
        done(WriteWhole(path, text->get<std::string>()));
    };
    if (kind == COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE) {
        cdp::PageCaptureSnapshot(*session_,
                                 [write](const cdp::Reply& reply) { write(reply, false); });
        return S_OK;
    }
    // Read from the runtime's own world where the document has one: the page's scripts cannot
    // stand in for the serializer there.
    auto read = [write](const cdp::Reply& reply) { write(reply, true); };
    // Zero means there is no such world. The script then runs in the default context, and both
    // replies have the same shape, so one callback serves them.
    if (int context = EngineWorldOfMainFrame()) {
        cdp::RuntimeEvaluateIn(*session_, context, kMarkupScript, read);
    } else {
        cdp::RuntimeEvaluate(*session_, kMarkupScript, read);
    }
    return S_OK;
}

} // namespace rt
