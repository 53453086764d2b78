#include "downloads/page_files.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <set>
#include <utility>

#include "downloads/download_names.h"
#include "downloads/downloads.h"
#include "downloads/page_file_names.h"
#include "engine/ev_handler.h"
#include "shell/shell.h"
#include "store/address.h"
#include "store/data_folder.h"
#include "tabs/tabs.h"

using Microsoft::WRL::ComPtr;

namespace {

// The dialogs' library is loaded the first time a file is asked for: it brings the printing
// system's libraries with it, megabytes a browser that never shows the dialog would hold from
// its start.
BOOL ShowSaveDialog(OPENFILENAMEW* dialog) {
    using Show = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const Show show = [] {
        HMODULE library = LoadLibraryW(L"comdlg32.dll");
        return library ? reinterpret_cast<Show>(
                             reinterpret_cast<void*>(GetProcAddress(library, "GetSaveFileNameW")))
                       : nullptr;
    }();
    return show && show(dialog);
}

// Paths of the page files being written, lower-cased as the file system compares them: a second
// print of the same page is proposed the next number even before the first file is there.
std::set<std::wstring> WritingPaths;

std::wstring PathKey(std::wstring path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
    return path;
}

bool PathTaken(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           IsDownloadPathTaken(path) || WritingPaths.count(PathKey(path)) != 0;
}

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           PathKey(text.substr(text.size() - end.size())) == PathKey(end);
}

// The system's save dialog, owned by the main window.
std::wstring AskWithSaveDialog(const std::wstring& caption, const std::wstring& proposed,
                               const std::vector<SaveFileType>& types, size_t* type) {
    // "PDF document (*.pdf)\0*.pdf\0...\0\0"
    std::wstring filter;
    for (const SaveFileType& t : types) {
        filter += t.description + L" (*" + t.extension + L")";
        filter += L'\0';
        filter += L"*" + t.extension;
        filter += L'\0';
    }
    filter += L'\0';
    const size_t slash = proposed.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : proposed.substr(0, slash);
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring name = FileNameOf(proposed);
    std::copy_n(name.begin(), std::min(name.size(), file.size() - 1), file.begin());
    // "All files" (".*") names no extension to add to a name typed without one.
    std::wstring defaultExtension = types.empty() ? L"" : types.front().extension;
    if (!defaultExtension.empty() && defaultExtension[0] == L'.')
        defaultExtension.erase(0, 1);
    if (defaultExtension == L"*")
        defaultExtension.clear();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = Main.window;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = caption.c_str();
    dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    dialog.Flags =
        OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!ShowSaveDialog(&dialog))
        return {};
    if (type)
        *type = dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1 : 0;
    return file.data();
}

// Asks for the path of a file of tab's page, proposing name (numbered) in the download folder;
// empty when the user cancelled or the tab went meanwhile.
std::wstring AskPathFor(const std::shared_ptr<Tab>& tab, const std::wstring& caption,
                        const std::wstring& name, const std::vector<SaveFileType>& types,
                        size_t* type) {
    const std::wstring folder = DownloadFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring proposed = FirstFreePath(folder, name, PathTaken);
    // Every number taken: the dialog starts from the plain name and asks before replacing.
    if (proposed.empty())
        proposed = folder + L"\\" + name;
    std::wstring path = AskSavePath(caption, proposed, types, type);
    // The dialog runs its own message loop: the tab may have closed while it was open.
    if (!tab->alive || !tab->webview)
        return {};
    return path;
}

// Reports the end of a file's writing, and lets its path go.
void Report(const std::wstring& path, HRESULT result, BOOL success, const std::wstring& done,
            const std::wstring& failed) {
    WritingPaths.erase(PathKey(path));
    const bool written =
        SUCCEEDED(result) && success && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (written)
        Notify(done + FileNameOf(path), Success);
    else
        Notify(failed + FileNameOf(path), Warning);
}

// Has the engine write the file at path: start hands it the completion handler. The path counts
// as taken until the end, which a toast tells with done or failed before the file's name.
template <typename Handler, typename Start>
void WritePageFile(const std::wstring& path, const wchar_t* done, const wchar_t* failed,
                   Start&& start) {
    WritingPaths.insert(PathKey(path));
    const HRESULT started = WithHandler<Handler>(
        [path, done, failed](HRESULT result, BOOL success) {
            Report(path, result, success, done, failed);
            return S_OK;
        },
        std::forward<Start>(start));
    if (FAILED(started))
        Report(path, started, FALSE, L"", failed);
}

// The document tab shows in the browser's own viewer, asked for a path under its own name and
// written as it came: printing a PDF or saving it gives the same file. False when the tab shows
// a page of its own.
bool WriteShownDocument(const std::shared_ptr<Tab>& tab, const std::wstring& caption,
                        const std::wstring& done, const std::wstring& failed) {
    ShownDocument document;
    if (!ShownDocumentOf || !ShownDocumentOf(tab, &document) || !document.bytes)
        return false;
    size_t type = 0;
    const std::wstring path =
        AskPathFor(tab, caption, document.fileName, {{L"PDF document", L".pdf"}}, &type);
    if (path.empty())
        return true;
    WritingPaths.insert(PathKey(path));
    const bool written = WriteFileAtomically(path, *document.bytes);
    Report(path, written ? S_OK : E_FAIL, written, done, failed);
    return true;
}

} // namespace

std::function<std::wstring(const std::wstring&, const std::wstring&,
                           const std::vector<SaveFileType>&, size_t*)>
    AskSavePath = AskWithSaveDialog;

std::function<bool(const std::shared_ptr<Tab>&, ShownDocument*)> ShownDocumentOf;

void PrintPageToPdf(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->alive || !tab->webview)
        return;
    if (WriteShownDocument(tab, L"Print to PDF", L"Saved as PDF: ", L"Could not save as PDF: "))
        return;
    ComPtr<ICoreWebView2_7> printer;
    if (FAILED(tab->webview.As(&printer)) || !printer) {
        Notify(L"This page cannot be printed", Warning);
        return;
    }
    size_t type = 0;
    const std::wstring path =
        AskPathFor(tab, L"Print to PDF", PageFileName(tab->title, tab->url, L".pdf"),
                   {{L"PDF document", L".pdf"}}, &type);
    if (path.empty())
        return;
    WritePageFile<ICoreWebView2PrintToPdfCompletedHandler>(
        path, L"Saved as PDF: ", L"Could not save as PDF: ",
        [&](ICoreWebView2PrintToPdfCompletedHandler* handler) {
            return printer->PrintToPdf(path.c_str(), nullptr, handler);
        });
}

void SavePageAs(const std::shared_ptr<Tab>& tab) {
    if (!tab || !tab->alive || !tab->webview)
        return;
    if (WriteShownDocument(tab, L"Save page as", L"Page saved: ", L"Could not save the page: "))
        return;
    ComPtr<ICoreWebView2_40> saver;
    if (FAILED(tab->webview.As(&saver)) || !saver) {
        Notify(L"This page cannot be saved", Warning);
        return;
    }
    const std::vector<SaveFileType> types = {{L"Web page, single file", L".mhtml"},
                                             {L"Web page, HTML only", L".html"}};
    size_t type = 0;
    const std::wstring path = AskPathFor(
        tab, L"Save page as", PageFileName(tab->title, tab->url, L".mhtml"), types, &type);
    if (path.empty())
        return;
    // The name the user typed says what the file is, whichever type the list showed.
    COREWEBVIEW2_SAVE_PAGE_KIND kind =
        type == 1 ? COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY : COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE;
    if (EndsWithNoCase(path, L".html") || EndsWithNoCase(path, L".htm"))
        kind = COREWEBVIEW2_SAVE_PAGE_KIND_HTML_ONLY;
    else if (EndsWithNoCase(path, L".mhtml") || EndsWithNoCase(path, L".mht"))
        kind = COREWEBVIEW2_SAVE_PAGE_KIND_SINGLE_FILE;
    WritePageFile<ICoreWebView2SavePageCompletedHandler>(
        path, L"Page saved: ", L"Could not save the page: ",
        [&](ICoreWebView2SavePageCompletedHandler* handler) {
            return saver->SavePage(path.c_str(), kind, handler);
        });
}

void SaveImageAs(const std::shared_ptr<Tab>& tab, const std::wstring& uri) {
    if (!tab || !tab->alive || !tab->webview || !IsHttpUrl(uri))
        return;
    ComPtr<ICoreWebView2_40> saver;
    if (FAILED(tab->webview.As(&saver)) || !saver) {
        Notify(L"This image cannot be saved", Warning);
        return;
    }
    const std::wstring name = DownloadFileName(L"", uri);
    const size_t dot = name.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? L"" : name.substr(dot);
    const std::vector<SaveFileType> types = {extension.empty() ? SaveFileType{L"All files", L".*"}
                                                               : SaveFileType{L"Image", extension}};
    size_t type = 0;
    const std::wstring path = AskPathFor(tab, L"Save image as", name, types, &type);
    if (path.empty())
        return;
    WritePageFile<ICoreWebView2SavePageCompletedHandler>(
        path, L"Image saved: ", L"Could not save the image: ",
        [&](ICoreWebView2SavePageCompletedHandler* handler) {
            return saver->SaveUri(uri.c_str(), path.c_str(), handler);
        });
}
