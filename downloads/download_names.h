// How a download is named on disk: the name a server or an address suggests, made safe for a
// Windows folder, and numbered " (n)" until it takes no place that is already taken. Pure
// functions on UTF-16 text.
#pragma once

#include <functional>
#include <string>

// Longest name a download gets, leaving room for " (n)" and well inside a path component.
inline constexpr size_t MaxDownloadNameLength = 200;

// The name of the first "filename=" parameter of a Content-Disposition value: the text between
// the first two double quotes after it, or else the text up to the next ";" with white space
// trimmed. No decoding; empty when there is no such parameter.
std::wstring NameFromContentDisposition(const std::wstring& contentDisposition);

// The last path segment of an address without its query and fragment, its %XX escapes undone
// as UTF-8 (left as they are when they spell no UTF-8); "download" when that is empty or the
// address has no "/". Empty only for an empty address. Not yet made safe.
std::wstring NameFromUri(const std::wstring& uri);

// A name that stays a plain file inside its folder and shows what it is: the characters Windows
// forbids in names ("*/:<>?\| and U+0000 to U+001F) and the bidirectional and invisible format
// characters (U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF) become "_",
// trailing dots and spaces go, a reserved device base name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// any extension) gets "_" after it, an over-long stem is shortened keeping the extension, and an
// empty result is "download".
std::wstring SafeDownloadName(const std::wstring& name);

// The name shown to the user and used for the file: from the Content-Disposition value, else the
// name the engine proposes (engineName: its reading of the header in the forms the first rule
// leaves alone, or the value of the link's download attribute), else from the address; made
// safe.
std::wstring DownloadFileName(const std::wstring& contentDisposition, const std::wstring& uri,
                              const std::wstring& engineName = {});

// "report.pdf" with n = 2 is "report (2).pdf": the number goes before the last dot, or at the
// end of a name without one.
std::wstring NumberedName(const std::wstring& name, int n);

// The name NumberedName was given: "report (2).pdf" is "report.pdf"; a name without a number
// before its last dot (or its end) comes back unchanged.
std::wstring UnnumberedName(const std::wstring& name);

// folder + "\" + name, or the first numbered variant (2, 3, ...) for which taken is false;
// empty when even " (9999)" is taken.
std::wstring FirstFreePath(const std::wstring& folder, const std::wstring& name,
                           const std::function<bool(const std::wstring& path)>& taken);
