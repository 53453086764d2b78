// Whether a page may open the microphone for dictation. The recognizer is the browser's, not
// the engine's, so the engine's own microphone decision never sees a page's recognition: the
// browser asks the same question itself, in the same words, naming the site.
#pragma once

#include <memory>
#include <string>

struct Tab;

// The user's answer for the site of pageUrl (the address of the page that asks), asked once and
// kept until the browser closes; private tabs keep their answers apart from the others. Only a
// page the user has just pressed in may ask: without that gesture, for a page that has no site,
// or while another question is open, the answer is no and nobody is asked. Runs the question's
// own message loop: the tab may be gone or in the background by the time this returns.
bool MayDictate(const std::shared_ptr<Tab>& tab, const std::wstring& pageUrl);

// Forgets every answer (tests: a browser that starts anew).
void ForgetDictationConsent();
