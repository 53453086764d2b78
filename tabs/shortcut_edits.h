// The shortcut operations that reach the open tabs: the store itself stays free of windows.
#pragma once

// Removes the shortcut at index (outside the list: nothing), then renders every tab showing the
// home page again, in either case, so the tiles always match the file. When the file could not
// be changed (see DeleteEntryAt) the user is told so and false is returned.
bool DeleteShortcutAt(int index);
