// The name a printed or saved page is offered under: pure, from what the tab shows.
#pragma once

#include <string>

// The page's title with its white space run together (else its address's host, else "page"),
// and extension (".pdf") after it, made safe as a download's name is: characters no Windows
// name may hold become "_", a device name gets "_", a long title is cut keeping the extension.
std::wstring PageFileName(const std::wstring& title, const std::wstring& url,
                          const std::wstring& extension);
