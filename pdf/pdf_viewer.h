// The built-in PDF viewer. Headless Chromium's own viewer draws nothing into the view's frames,
// so a PDF a tab loads is answered with the viewer's page at the PDF's own address; the page
// takes the library and its own scripts from the viewer's origin and the document's bytes from
// there too, all answered from the executable's resources and from memory, never the network.
#pragma once

#include <memory>
#include <string>

#include "webview_api.h"

struct Tab;

// Fills EngineHooks: the PDF type, the document handler, and the viewer's origin in front of
// the request hook already there. Call after InstallContentProtection.
void InstallPdfViewer();

// Answers a request to the viewer's origin for tab; false for any other request.
bool AnswerPdfViewerRequest(const std::shared_ptr<Tab>& tab,
                            ICoreWebView2WebResourceRequestedEventArgs* args);
// Keeps a PDF's bytes for tab and answers its document response with the viewer's page.
void ShowPdfInViewer(const std::shared_ptr<Tab>& tab,
                     ICoreWebView2DocumentResponseReceivedEventArgs* args);
