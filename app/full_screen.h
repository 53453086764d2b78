// Full screen: the page over the whole monitor, without the browser's chrome.
#pragma once

bool FullScreenShown();
void EnterFullScreen();
// Puts the window back as it was before, maximized or not.
void LeaveFullScreen();
void ToggleFullScreen();
// A page's own full-screen request (a video's button, requestFullscreen) shows the browser full
// screen for it, and its exit puts the window back; Escape or F11 leaves and tells the page.
void InstallPageFullScreen();
// Once another tab is in front (switched to, opened, a pop-up, the page's own tab closed), a
// page's full screen ends: the page is told to leave it and the chrome comes back. Called by
// every refresh of the chrome, which follows each change of the active tab.
void LeavePageFullScreenOfHiddenTab();
