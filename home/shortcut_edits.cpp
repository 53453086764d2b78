// The shortcut operations that reach the open tabs: the store itself stays free of windows.
#include "home/shortcuts.h"
#include "tabs/tabs.h"

void DeleteShortcutAt(int index) {
    DeleteEntryAt(ShortcutsFileName, index);
    RefreshHomeTabs();
}
