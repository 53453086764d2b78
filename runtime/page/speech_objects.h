// Speech belongs to the browser, not to the engine. Headless Chromium's own speech objects have
// no voices and no recognition service, so a page would find objects that never speak; the
// runtime takes them out of every document before anything else runs, which leaves the names
// free for the browser's own document-created script to define.
#pragma once

namespace rt {

// Page world, first of all scripts.
extern const char* const kNoNativeSpeechScript;

} // namespace rt
