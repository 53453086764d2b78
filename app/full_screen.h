// Full screen: the page over the whole monitor, without the browser's chrome.
#pragma once

bool FullScreenShown();
void EnterFullScreen();
// Puts the window back as it was before, maximized or not.
void LeaveFullScreen();
void ToggleFullScreen();
