// Saving the Run JavaScript window's code: the name a script gets when the user gave none, and
// the rule that keeps one saved script per exact code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "store/saved_scripts.h"

// The first non-blank line of the code, trimmed, cut after 30 characters (a character outside
// the basic plane counts as one and is never split) with "… " added; for code without such a
// line, "Script DD/MM hh:mm" of the given local time.
std::wstring DefaultScriptName(const std::wstring& code, const SYSTEMTIME& now);
std::wstring DefaultScriptName(const std::wstring& code); // at the current local time

enum class SaveOutcome { Empty, AlreadySaved, Full, Saved };

// The text the window shows for an outcome.
const wchar_t* SaveOutcomeText(SaveOutcome outcome);

// Appends (trimmed name or the default name, code exactly as given) unless the code is blank or a
// script with exactly this code is already in the list.
SaveOutcome AddScriptOnce(std::vector<SavedScript>& scripts, const std::wstring& name,
                          const std::wstring& code, const SYSTEMTIME& now);

// AddScriptOnce on the saved-scripts file, written only when something was added; Full (and
// nothing written) when the script would not fit the file's caps.
SaveOutcome SaveScriptOnce(const std::wstring& name, const std::wstring& code);
