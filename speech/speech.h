// Speech for pages, plugged into the web-message bridge and the main window.
#pragma once

void InstallSpeech();
