/*
 * Finds where a resource's bytes lie in the module's own file and reads them from there. The
 * loaded image supplies the resource's address and the headers; the address becomes a distance
 * from the module base, and the section table turns that into a file position. A step that fails
 * gives an empty optional, never part of the bytes.
 */
#include "engine/image_resource.h"

#include <cstdint>
#include <vector>

namespace {

// Closes the file on each way out of the reader, early returns included.
struct ScopedFile {
    HANDLE handle;
    ~ScopedFile() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

std::wstring ModulePath(HMODULE module) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return L"";
        // A truncated path reports a length equal to the buffer size, so only a smaller length is
        // complete; otherwise the buffer doubles, from 260 to 520 and so on.
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// Where the image's bytes at rva..rva+size lie in its file, from its section table.
std::optional<uint64_t> FileOffsetOf(HMODULE module, uint32_t rva, uint32_t size) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return std::nullopt;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return std::nullopt;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const uint64_t start = section->VirtualAddress;
        // The sum is 64-bit so that it cannot wrap, and the limit is the raw size because only
        // that much is in the file. With a section at 0x5000 whose raw data starts at 0x3400, rva
        // 0x5120 gives 0x3520.
        if (rva >= start && uint64_t(rva) + size <= start + section->SizeOfRawData)
            return uint64_t(section->PointerToRawData) + (rva - start);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadResourceFromImageFile(HMODULE module, HRSRC resource) {
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0)
        return std::nullopt;
    // Only the address is used here, never the bytes behind it.
    const auto rva = static_cast<uint32_t>(reinterpret_cast<const BYTE*>(data) -
                                           reinterpret_cast<const BYTE*>(module));
    const std::optional<uint64_t> offset = FileOffsetOf(module, rva, size);
    const std::wstring path = ModulePath(module);
    if (!offset || path.empty())
        return std::nullopt;
    ScopedFile file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(*offset);
    if (!SetFilePointerEx(file.handle, position, nullptr, FILE_BEGIN))
        return std::nullopt;
    std::string bytes(size, '\0');
    DWORD read = 0;
    // A short read counts as failure.
    if (!ReadFile(file.handle, bytes.data(), size, &read, nullptr) || read != size)
        return std::nullopt;
    return bytes;
}
