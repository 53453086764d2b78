/*
 * Deletes a stored shortcut, warns when that fails, and redraws the open home pages either way.
 */
#include "tabs/shortcut_edits.h"

#include "home/shortcuts.h"
#include "shell/shell.h"
#include "store/records.h"
#include "tabs/tabs.h"

bool DeleteShortcutAt(int index) {
    const bool kept = DeleteEntryAt(ShortcutsFileName, index);
    if (!kept && Notify)
        Notify(L"The shortcut could not be saved", Warning);
    RefreshHomeTabs();
    return kept;
}
