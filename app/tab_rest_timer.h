// The main window's timer that puts idle background tabs to rest.
#pragma once

// Starts (or restarts) the sweep at the period the rest setting asks for.
void StartTabRestTimer();
// The timer's tick: rests what is due and follows a changed setting's period.
void OnTabRestTimer();
