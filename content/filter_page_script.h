// What a page of a protected site gets as its document starts: the element-hiding style sheet
// of its host, adopted before the first paint so hidden placeholders never flash, and the
// fingerprint noise. Pure text.
#pragma once

#include <string>
#include <string_view>

// The document-start script for a page of host: the noise script (empty for none) runs in
// every frame; the sheet (empty for none) applies only to documents of that host, a frame of
// another site keeping its own look. Empty when there is neither.
std::wstring ProtectionScript(std::string_view host, std::string_view hidingSheet,
                              const std::wstring& noiseScript);

// The text as a JavaScript string literal.
std::wstring JavaScriptString(std::string_view utf8);
