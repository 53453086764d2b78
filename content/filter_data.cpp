#include "content/filter_data.h"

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
