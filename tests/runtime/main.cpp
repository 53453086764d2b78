// The runtime tests' entry. Three more roles: started with --qb-child-environment=<folder>, the
// process creates an environment there and then kills itself, so that a test can show that a
// killed host leaves no Chromium behind; with --qb-crashing-child=<folder> it crashes instead,
// and a stand-in crash handler keeps it from ending; started as Chromium would be on Windows (with
// --remote-debugging-io-pipes), it plays a browser at the other end of the pipe.
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const wchar_t kChild[] = L"--qb-child-environment=";
    const wchar_t kCrashing[] = L"--qb-crashing-child=";
    const wchar_t kPipes[] = L"--remote-debugging-io-pipes=";
    for (int i = 1; i < argc; ++i) {
        if (wcsncmp(argv[i], kChild, wcslen(kChild)) == 0) {
            return qbtest::RunChildEnvironment(argv[i] + wcslen(kChild));
        }
        if (wcsncmp(argv[i], kCrashing, wcslen(kCrashing)) == 0) {
            return qbtest::RunCrashingChild(argv[i] + wcslen(kCrashing));
        }
        if (wcsncmp(argv[i], kPipes, wcslen(kPipes)) == 0) {
            return qbtest::RunFakePipeEngine(argv[i] + wcslen(kPipes));
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
