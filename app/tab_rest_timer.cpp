#include "app/tab_rest_timer.h"

#include <windows.h>

#include "shell/shell.h"
#include "store/settings.h"
#include "tabs/tab_rest.h"

namespace {

// The period the timer runs at; the setting may change between ticks.
unsigned CurrentPeriodMs = 0;

} // namespace

void StartTabRestTimer() {
    if (!Main.window)
        return;
    CurrentPeriodMs = RestSweepPeriodMs(Settings.tabrest);
    SetTimer(Main.window, kTabRestTimer, CurrentPeriodMs, nullptr);
}

void OnTabRestTimer() {
    RestIdleTabs(Settings.tabrest, GetTickCount64());
    if (RestSweepPeriodMs(Settings.tabrest) != CurrentPeriodMs)
        StartTabRestTimer();
}
