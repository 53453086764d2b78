#pragma once
// A resource of an executable image, read from the image's file rather than its mapping.

#include <windows.h>

#include <optional>
#include <string>

// The bytes of a resource of a module loaded from a file aligned to pages (as ours are linked),
// read through the file: touching them through the mapped image would keep megabytes of its
// pages resident for the whole run. Nothing when the module's headers or file do not match.
std::optional<std::string> ReadResourceFromImageFile(HMODULE module, HRSRC resource);
