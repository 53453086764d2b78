#include "ui/settings_rules.h"

int ZoomItemFor(int zoom) {
    for (int i = 0; i < ZoomLevelCount; ++i) {
        if (ZoomLevels[i] == zoom)
            return i;
    }
    // Index 3 is the 100 in ZoomLevels; it must move if steps are added before it.
    return 3;
}

int TabRestItemFor(int seconds) {
    for (int i = 0; i < TabRestChoiceCount; ++i) {
        if (TabRestChoices[i].seconds == seconds)
            return i;
    }
    return TabRestChoiceCount;
}

std::wstring TabRestLabel(int seconds) {
    const int item = TabRestItemFor(seconds);
    if (item < TabRestChoiceCount)
        return TabRestChoices[item].label;
    if (seconds % 60 == 0)
        return std::to_wstring(seconds / 60) + L" minutes";
    return std::to_wstring(seconds) + (seconds == 1 ? L" second" : L" seconds");
}

void ResetSettingsRecord(SettingsRecord& settings) {
    settings.theme = 0;
    settings.desktop = false;
    settings.adblock = true;
    settings.accent = 0;
    settings.search = 0;
    settings.homepage.clear();
    settings.startup = 0;
    settings.zoom = 100;
    settings.downloadfolder.clear();
    settings.fingerprint = true;
    settings.tabrest = DefaultTabRestSeconds;
}

StaticRole StaticRoleOf(int controlId) {
    if (controlId >= 7100 && controlId <= 7105)
        return StaticRole::Heading;
    if (controlId >= 7110 && controlId <= 7119)
        return StaticRole::Hint;
    return StaticRole::Text;
}
