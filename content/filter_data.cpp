/*
 * Builds three text lists into the program's image and hands them out in two ways. The Embedded
 * functions return views straight into the mapped image, copying nothing. ReadEmbedded takes such
 * a view and returns an owned copy, read from the module's own file on disk so that the mapped
 * pages between the list's two ends stay untouched. When any step of that fails, it copies from
 * the mapped image instead, so callers get the list either way.
 */
#include "content/filter_data.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

// The assembler copies each file into read-only data, so the lists cost no compile time and
// Windows maps their pages only when they are read. Each ends with a terminating zero byte the
// size leaves out.
#define QB_STRINGIFY2(x) #x
#define QB_STRINGIFY(x) QB_STRINGIFY2(x)
#define QB_EMBED(name, path)                                                                       \
    asm(".section .rdata,\"dr\"\n"                                                                 \
        ".balign 16\n"                                                                             \
        ".globl " #name "_begin\n" #name "_begin:\n"                                               \
        ".incbin \"" path "\"\n"                                                                   \
        ".globl " #name "_end\n" #name "_end:\n"                                                   \
        ".byte 0\n"                                                                                \
        ".text\n");                                                                                \
    extern "C" const char name##_begin[];                                                          \
    extern "C" const char name##_end[];

QB_EMBED(qb_easylist, QB_EASYLIST_PATH)
QB_EMBED(qb_easyprivacy, QB_EASYPRIVACY_PATH)
QB_EMBED(qb_public_suffixes, QB_PUBLIC_SUFFIX_PATH)

std::string_view EmbeddedEasyList() {
    return {qb_easylist_begin, static_cast<size_t>(qb_easylist_end - qb_easylist_begin)};
}
std::string_view EmbeddedEasyPrivacy() {
    return {qb_easyprivacy_begin, static_cast<size_t>(qb_easyprivacy_end - qb_easyprivacy_begin)};
}
std::string_view EmbeddedPublicSuffixList() {
    return {qb_public_suffixes_begin,
            static_cast<size_t>(qb_public_suffixes_end - qb_public_suffixes_begin)};
}

namespace {

// Where bytes of this module's image lie in its file: the section holding them, from the
// headers the loader read. -1 when they are not backed by the file as they are.
long long FileOffsetOf(std::string_view bytes, HMODULE* module) {
    // Finds the module by an address inside it, so this works in a DLL as well as in the program
    // itself. The reference count is left alone, so there is nothing to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(bytes.data()), module))
        return -1;
    const auto* base = reinterpret_cast<const unsigned char*>(*module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return -1;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return -1;
    const auto rva = static_cast<unsigned long long>(
        reinterpret_cast<const unsigned char*>(bytes.data()) - base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const unsigned long long begin = section->VirtualAddress;
        // The whole range must lie in the section's file-backed part, as memory past SizeOfRawData
        // has no bytes in the file. With VirtualAddress 0x3000 and PointerToRawData 0x2400, an rva
        // of 0x3150 gives file offset 0x2550.
        if (rva < begin || rva - begin + bytes.size() > section->SizeOfRawData)
            continue;
        return static_cast<long long>(section->PointerToRawData + (rva - begin));
    }
    return -1;
}

// On false, out may hold partial data, which the caller must overwrite.
bool ReadFromFile(std::string_view embedded, std::string& out) {
    HMODULE module = nullptr;
    const long long offset = FileOffsetOf(embedded, &module);
    if (offset < 0)
        return false;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A returned length equal to the buffer size means the path was cut short.
    if (length == 0 || length >= MAX_PATH)
        return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    bool ok = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    out.resize(embedded.size());
    size_t done = 0;
    while (ok && done < out.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1 << 20));
        // A successful read of zero bytes means the end of the file; without the got check the
        // loop would never end.
        ok = ReadFile(file, out.data() + done, want, &got, nullptr) && got > 0;
        done += got;
    }
    CloseHandle(file);
    // The file on disk may have been replaced since the program started.
    const size_t probe = std::min<size_t>(embedded.size(), 64);
    // Comparing just the two ends keeps the pages between them unread. For a list under 64 bytes,
    // both comparisons cover all of it.
    return ok && std::memcmp(out.data(), embedded.data(), probe) == 0 &&
           std::memcmp(out.data() + out.size() - probe, embedded.data() + embedded.size() - probe,
                       probe) == 0;
}

} // namespace

std::string ReadEmbedded(std::string_view embedded) {
    std::string out;
    if (!ReadFromFile(embedded, out))
        out.assign(embedded);
    return out;
}
