// The one door to the system's speech services: every speech object the browser uses is made
// through CreateSpeechObject, so tests put their own objects (behind the same interfaces) there.
#pragma once

#include <windows.h>

#include <sapi.h>
#include <wrl/client.h>

#include <functional>
#include <string>

// Class identifiers of the speech services' objects.
inline constexpr CLSID CLSID_QbSpSharedRecognizer = {
    0x3BEE4890, 0x4FE9, 0x4A37, {0x8C, 0x1E, 0x5E, 0x7E, 0x12, 0x79, 0x1C, 0x1F}};
inline constexpr CLSID CLSID_QbSpVoice = {
    0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
inline constexpr CLSID CLSID_QbSpObjectTokenCategory = {
    0xA910187F, 0x0C7A, 0x45AC, {0x92, 0xCC, 0x59, 0xED, 0xAF, 0xB7, 0x7B, 0x53}};

// Where recognition profiles and voices are registered.
inline constexpr wchar_t kRecoProfilesCategory[] =
    L"HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Speech\\RecoProfiles";
inline constexpr wchar_t kVoicesCategory[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices";

// Creates one speech object; CoCreateInstance with every class context unless a test replaced
// it. Called on the GUI thread (recognition) and on the speech worker (the voice), so a
// replacement must be safe to call from both.
extern std::function<HRESULT(REFCLSID clsid, REFIID iid, void** object)> CreateSpeechObject;

template <class Interface>
HRESULT CreateSpeechObjectAs(REFCLSID clsid, Microsoft::WRL::ComPtr<Interface>& object) {
    object.Reset();
    return CreateSpeechObject(clsid, __uuidof(Interface),
                              reinterpret_cast<void**>(object.ReleaseAndGetAddressOf()));
}

// The first token of a category that carries the required attributes ("Language=409"); null
// when there is none or the category cannot be read.
Microsoft::WRL::ComPtr<ISpObjectToken> FirstSpeechToken(const wchar_t* category,
                                                        const std::wstring& attributes);
