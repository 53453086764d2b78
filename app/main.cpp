// Program entry: COM, common controls, settings, window classes, the main window and the loop.
#include <windows.h>

#include <objbase.h>

#include "app/full_screen.h"
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/session.h"
#include "app/single_instance.h"
#include "bridge/web_bridge.h"
#include "content/content_protection.h"
#include "content/filter_lists.h"
#include "downloads/downloads.h"
#include "engine/engine_host.h"
#include "nav/site_shield.h"
#include "pdf/pdf_viewer.h"
#include "speech/speech.h"
#include "startup_trace.h"
#include "engine/profile_folders.h"
#include "store/settings.h"
#include "ui/page_menu.h"
#include "ui/find_bar.h"
#include "ui/link_bubble.h"
#include "ui/tool_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    startup_trace::Mark("wWinMain entered");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    startup_trace::Mark("COM ready");
    // One browser per profile: a later start hands its address to the running one and ends
    // before it reads or writes anything of the profile.
    if (!ClaimProfileOrHandOver(StartAddress(GetCommandLineW()))) {
        CoUninitialize();
        return 0;
    }
    startup_trace::Mark("profile claimed");
    // The engine library is written and loaded while the window is made.
    BeginEngineLoader();
    // The common controls are loaded when one is first wanted (shell/common_controls.h).
    // Nothing is written before the first frame: a new data folder's seed waits for the first load.
    ReadSettings();
    // The saved window frame is needed to make the window.
    BeginSession();
    startup_trace::Mark("settings and session read");
    RegisterWindowClasses(instance);
    InstallContentProtection();
    InstallPdfViewer(); // in front of content protection's request hook
    InstallDownloadHandling();
    InstallWebMessageBridge();
    InstallSpeech();
    InstallKeyboardShortcuts();
    InstallPageMenu();
    InstallFindBar();
    InstallSiteShield();
    InstallLinkBubble();
    InstallPageFullScreen();
    startup_trace::Mark("handlers installed");

    HWND window = CreateMainWindow(instance);
    if (!window)
        return 0;
    startup_trace::Mark("main window created");
    // Chromium is the slowest part of the start: it is launched now, on the engine's own
    // threads, so that it starts while the window is shown and painted. The first load then
    // joins this request; a failure is told then, over the window. Asked before the window is
    // made, the request waited for the library being written and took the first frame about
    // 15 ms more, for a launch about 10 ms sooner.
    if (PrepareEngineLoader())
        StartEngineEarly();
    ShowWindow(window, StartShowCommand(showCommand));
    MarkProfileWindow(window);
    UpdateWindow(window);
    // The empty frame is on screen before the engine is touched: the first load is posted.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    startup_trace::Mark("main window shown");
    PostMessageW(window, WM_QB_FIRST_LOAD, 0, 0);
    // The filter lists are read on a worker thread; until they are ready, requests are decided
    // by the built-in domain list alone.
    StartLoadingFilterLists();

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        NotePageGesture(message);
        // The browser's shortcuts come before the focused control's own keys.
        if (TranslateBrowserShortcut(message) || TranslateToolWindowKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The environments go while COM and the thread are still fully up: their release closes
    // the engine's connections and waits for its reader threads.
    IncognitoEnvironment.Reset();
    NormalEnvironment.Reset();
    // An engine that was still shutting down at the first deletion may have written its
    // profile again; it has ended now.
    DeleteIncognitoProfile();
    CoUninitialize();
    return static_cast<int>(message.wParam);
}
