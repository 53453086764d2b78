/*
 * Creates speech objects through one replaceable function, which the token lookup uses as well.
 */
#include "speech/speech_objects.h"

std::function<HRESULT(REFCLSID clsid, REFIID iid, void** object)> CreateSpeechObject =
    [](REFCLSID clsid, REFIID iid, void** object) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object);
    };

Microsoft::WRL::ComPtr<ISpObjectToken> FirstSpeechToken(const wchar_t* category,
                                                        const std::wstring& attributes) {
    Microsoft::WRL::ComPtr<ISpObjectTokenCategory> tokens;
    Microsoft::WRL::ComPtr<IEnumSpObjectTokens> found;
    Microsoft::WRL::ComPtr<ISpObjectToken> first;
    // FALSE keeps SetId from creating a category that does not exist, so a missing one ends here.
    if (FAILED(CreateSpeechObjectAs(CLSID_QbSpObjectTokenCategory, tokens)) || !tokens ||
        FAILED(tokens->SetId(category, FALSE)) ||
        FAILED(tokens->EnumTokens(attributes.c_str(), nullptr, &found)) || !found)
        return nullptr;
    ULONG fetched = 0;
    // An empty list gives S_FALSE, which SUCCEEDED would accept, hence the exact test.
    if (found->Next(1, &first, &fetched) != S_OK || fetched != 1)
        return nullptr;
    return first;
}
