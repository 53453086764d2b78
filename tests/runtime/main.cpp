// The runtime tests' entry. A second role: started with --qb-child-environment=<folder>, the
// process creates an environment there and then kills itself, so that a test can show that a
// killed host leaves no Chromium behind.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const wchar_t kChild[] = L"--qb-child-environment=";
    for (int i = 1; i < argc; ++i) {
        if (wcsncmp(argv[i], kChild, wcslen(kChild)) == 0) {
            return qbtest::RunChildEnvironment(argv[i] + wcslen(kChild));
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
