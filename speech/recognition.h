// Speech recognition for pages: the system's shared recognizer in dictation mode, on the GUI
// thread. One tab listens at a time, and only the tab that started hears the outcome.
#pragma once

#include <memory>
#include <string>

struct Tab;

// Opens the microphone for tab, the active tab only, once the user allowed it for the site of
// pageUrl (MayDictate): a background tab, or a page the user did not allow, is refused with
// "not-allowed" and its end. A session another tab still holds ends first (that tab gets its
// end). The page hears "start", or "service-not-allowed" and its end when the service is
// missing; the next start tries the service again. The page's language picks the recognizer's
// profile for that session only: the recognizer's own comes back once the session stops or
// ends.
void StartRecognition(const std::shared_ptr<Tab>& tab, const std::wstring& lang,
                      const std::wstring& pageUrl);

// Stops listening for the tab's own session; events already on their way still reach it.
void StopRecognition(const std::shared_ptr<Tab>& tab);

// Ends the tab's session at once: the page gets its end, and what was heard is dropped.
void AbortRecognition(const std::shared_ptr<Tab>& tab);

// Whether the tab's page is the one listening.
bool IsListening(const std::shared_ptr<Tab>& tab);

// Takes the recognizer's waiting events (its window message) and answers the listening tab;
// results for a tab that has gone are dropped and listening stops.
void OnRecognitionEvents();

// Gives up the recognizer (shutdown): a later start begins anew.
void ReleaseRecognition();
