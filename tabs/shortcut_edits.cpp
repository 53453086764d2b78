#include "tabs/shortcut_edits.h"

#include "home/shortcuts.h"
#include "store/records.h"
#include "tabs/tabs.h"

void DeleteShortcutAt(int index) {
    DeleteEntryAt(ShortcutsFileName, index);
    RefreshHomeTabs();
}
