// The page written to a file the user names: printed as a PDF, or saved as a web page. A save
// dialog proposes the page's title in the download folder, numbered past the files there, and
// the outcome ends in a toast. A file is replaced only when the user chose it in the dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Tab;

// A kind of file the dialog offers: "PDF document" with ".pdf".
struct SaveFileType {
    std::wstring description;
    std::wstring extension;
};

// Asks the user where a file goes: caption is the dialog's title, proposed the full path it
// starts from, types the kinds offered (the first one chosen at first). Returns the chosen path
// and the index of the chosen type in *type, or an empty path when the user cancelled. The
// system's save dialog, which asks before it replaces a file; tests put their own in its place.
extern std::function<std::wstring(const std::wstring& caption, const std::wstring& proposed,
                                  const std::vector<SaveFileType>& types, size_t* type)>
    AskSavePath;

// A document a tab shows in a viewer of the browser's own in place of a page (a PDF): the name
// it goes by and its bytes as they came.
struct ShownDocument {
    std::wstring fileName;
    std::shared_ptr<const std::string> bytes;
};
// The document the tab shows now, if any (false: the tab shows a page of its own). "Print…" and
// "Save page as…" write that document's own bytes, not the viewer's page. Filled by the viewer.
extern std::function<bool(const std::shared_ptr<Tab>& tab, ShownDocument* document)>
    ShownDocumentOf;

// "Print…": the tab's page as it prints, into a PDF file.
void PrintPageToPdf(const std::shared_ptr<Tab>& tab);
// "Save page as…": a single-file web archive (.mhtml), or the markup alone (.html) when the
// user chose that type or that name.
void SavePageAs(const std::shared_ptr<Tab>& tab);
// "Save image as…": the image at the http(s) address uri, fetched again as the tab's page would,
// proposed under the address's file name.
void SaveImageAs(const std::shared_ptr<Tab>& tab, const std::wstring& uri);
