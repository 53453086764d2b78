#include <aclapi.h>
#include <gtest/gtest.h>

#include "store/data_folder.h"
#include "temp_data_folder.h"

TEST(DataFolder, IsCreatedOnFirstUseAndReadsAsEmptyBeforeAnyWrite) {
    TempDataFolder folder;
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.path().c_str()));
    EXPECT_EQ(folder.path(), DataFolder());
    DWORD attributes = GetFileAttributesW(folder.path().c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(L"", ReadUtf8File(DataFolder() + L"\\history.txt"));
}

TEST(Utf8Text, ConvertsBothWaysAndEmptyStaysEmpty) {
    EXPECT_EQ("", ToUtf8(L""));
    EXPECT_EQ("\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", ToUtf8(L"\u00e4 \u20ac \U0001F600"));
    EXPECT_EQ(L"\u00e4 \u20ac \U0001F600", FromUtf8("\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"));
}

TEST(Utf8Text, ByteOrderMarkIsDroppedOnlyWhenAllThreeBytesArePresent) {
    TempDataFolder folder;
    DataFolder();
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"\xEF\xBB\xBF", L""},
        {"\xEF\xBB\xBF"
         "abc",
         L"abc"},
        // Two bytes are not a mark; the converter replaces the invalid sequence.
        {"\xEF\xBB", FromUtf8("\xEF\xBB")},
        {"a\r\nb\r\n", L"a\r\nb\r\n"},
        {"", L""},
    };
    for (const Case& c : cases) {
        folder.WriteBytes(L"f.txt", c.bytes);
        EXPECT_EQ(c.text, ReadUtf8File(folder.File(L"f.txt"))) << c.bytes;
    }
    EXPECT_FALSE(FromUtf8("\xEF\xBB").empty());
}

TEST(Utf8Text, WrittenFilesHaveNoMarkAndEmptyTextTruncates) {
    TempDataFolder folder;
    DataFolder();
    std::wstring path = folder.File(L"f.txt");
    ASSERT_TRUE(WriteUtf8File(path, L"\ufeffx\u00e9"));
    // A mark inside the text is the caller's; the writer adds none of its own.
    EXPECT_EQ("\xEF\xBB\xBFx\xC3\xA9", folder.ReadBytes(L"f.txt"));
    ASSERT_TRUE(WriteUtf8File(path, L"line\r\n"));
    EXPECT_EQ("line\r\n", folder.ReadBytes(L"f.txt"));
    ASSERT_TRUE(WriteUtf8File(path, L""));
    EXPECT_TRUE(folder.Exists(L"f.txt"));
    EXPECT_EQ("", folder.ReadBytes(L"f.txt"));
}

TEST(AtomicWrite, FailedReplaceLeavesOldContentAndNoTemporaryFile) {
    TempDataFolder folder;
    DataFolder();
    std::wstring path = folder.File(L"bookmarks.txt");
    ASSERT_TRUE(WriteUtf8File(path, L"Old\thttps://old.example\n"));

    bool replaceTried = false;
    auto failingReplace = [&](const std::wstring& from, const std::wstring& to) {
        replaceTried = true;
        // The new content is complete beside the target when the replace step runs.
        EXPECT_EQ(L"New\thttps://new.example\n", ReadUtf8File(from));
        EXPECT_EQ(path, to);
        return false;
    };
    EXPECT_FALSE(WriteFileAtomically(path, "New\thttps://new.example\n", failingReplace));
    EXPECT_TRUE(replaceTried);
    EXPECT_EQ("Old\thttps://old.example\n", folder.ReadBytes(L"bookmarks.txt"));

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder.path() + L"\\*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << "temporary file left behind";
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
}

TEST(AtomicWrite, TargetHeldOpenByAnotherProgramKeepsItsOldContent) {
    TempDataFolder folder;
    DataFolder();
    std::wstring path = folder.File(L"history.txt");
    ASSERT_TRUE(WriteUtf8File(path, L"old"));
    // Another program holds the file without allowing it to be replaced.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_FALSE(WriteUtf8File(path, L"new"));
    CloseHandle(holder);
    EXPECT_EQ("old", folder.ReadBytes(L"history.txt"));
    EXPECT_FALSE(folder.Exists(L"history.txt.tmp"));
    // Once the file is free again the next write goes through.
    EXPECT_TRUE(WriteUtf8File(path, L"new"));
    EXPECT_EQ("new", folder.ReadBytes(L"history.txt"));
}

TEST(AtomicWrite, MissingFolderFailsQuietlyAndCreatesNothing) {
    TempDataFolder folder;
    DataFolder();
    EXPECT_FALSE(WriteUtf8File(folder.File(L"no-such-folder\\x.txt"), L"x"));
    EXPECT_EQ(L"", ReadUtf8File(folder.File(L"no-such-folder\\x.txt")));
}

TEST(AtomicEdit, TheFileStaysWholeUntilTheEditedCopyReplacesIt) {
    TempDataFolder folder;
    DataFolder();
    const std::wstring path = folder.File(L"settings.ini");
    folder.WriteBytes(L"settings.ini", "[General]\r\nfp_seed=7\r\n");

    const auto edit = [&](const std::wstring& copy) {
        // The copy starts as the file; the file itself is untouched while the copy changes.
        EXPECT_NE(path, copy);
        WritePrivateProfileStringW(L"General", L"theme", L"dark", copy.c_str());
        WritePrivateProfileStringW(L"General", L"zoom", L"125", copy.c_str());
        EXPECT_EQ("[General]\r\nfp_seed=7\r\n", folder.ReadBytes(L"settings.ini"));
    };
    EXPECT_TRUE(EditFileAtomically(path, edit));
    const std::string edited = folder.ReadBytes(L"settings.ini");
    for (const char* line : {"fp_seed=7", "theme=dark", "zoom=125"})
        EXPECT_NE(std::string::npos, edited.find(line)) << line;
    EXPECT_FALSE(folder.Exists(L"settings.ini.new"));

    // A replace that fails leaves the file as it was and no copy behind.
    EXPECT_FALSE(EditFileAtomically(
        path,
        [](const std::wstring& copy) {
            WritePrivateProfileStringW(L"General", L"theme", L"light", copy.c_str());
        },
        [](const std::wstring&, const std::wstring&) { return false; }));
    EXPECT_EQ(edited, folder.ReadBytes(L"settings.ini"));
    EXPECT_FALSE(folder.Exists(L"settings.ini.new"));
}

TEST(AtomicEdit, AFileThatCannotBeReadIsLeftAloneAndAMissingOneStartsEmpty) {
    TempDataFolder folder;
    DataFolder();
    const std::wstring path = folder.File(L"settings.ini");
    int edits = 0;
    const auto edit = [&](const std::wstring& copy) {
        ++edits;
        WritePrivateProfileStringW(L"General", L"zoom", L"90", copy.c_str());
    };
    EXPECT_TRUE(EditFileAtomically(path, edit));
    EXPECT_EQ("[General]\r\nzoom=90\r\n", folder.ReadBytes(L"settings.ini"));

    // Held without read sharing by another program: nothing is lost by starting over.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_FALSE(EditFileAtomically(path, edit));
    CloseHandle(holder);
    EXPECT_EQ(1, edits);
    EXPECT_EQ("[General]\r\nzoom=90\r\n", folder.ReadBytes(L"settings.ini"));
}

namespace {

// Whether every entry that grants anything on the object names the user the test runs as (or
// the system itself, which Wine always lists, or the SID that stands for nobody), and at least
// one names the user: nobody else may read it.
bool OnlyTheUserMayUse(const std::wstring& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string user(size, '\0');
    GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    PSID userSid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID systemSid = nullptr;
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &systemSid);
    SID_IDENTIFIER_AUTHORITY null = SECURITY_NULL_SID_AUTHORITY;
    PSID nobodySid = nullptr;
    AllocateAndInitializeSid(&null, 1, SECURITY_NULL_RID, 0, 0, 0, 0, 0, 0, 0, &nobodySid);
    bool granted = false, others = !dacl; // no list at all lets everybody in
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) ||
            header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if (!ace->Mask)
            continue;
        PSID sid = reinterpret_cast<PSID>(&ace->SidStart);
        if (EqualSid(sid, userSid))
            granted = true;
        else if ((!systemSid || !EqualSid(sid, systemSid)) &&
                 (!nobodySid || !EqualSid(sid, nobodySid)))
            others = true;
    }
    FreeSid(systemSid);
    FreeSid(nobodySid);
    LocalFree(descriptor);
    return granted && !others;
}

} // namespace

TEST(DataFolder, TheFolderAndTheFilesWrittenInItAreTheUsersAlone) {
    TempDataFolder folder;
    const std::wstring data = DataFolder();
    ASSERT_TRUE(WriteUtf8File(data + L"\\history.txt", L"a\tb\n"));
    ASSERT_TRUE(EditFileAtomically(data + L"\\settings.ini", [](const std::wstring& copy) {
        WritePrivateProfileStringW(L"General", L"theme", L"1", copy.c_str());
    }));
    for (const std::wstring& path : {data, data + L"\\history.txt", data + L"\\settings.ini"})
        EXPECT_TRUE(OnlyTheUserMayUse(path)) << path;
}

// A data folder that an earlier version made with the default descriptor (on Wine: readable by
// everyone) is closed to others once the browser uses it again.
TEST(DataFolder, AFolderAnEarlierVersionLeftOpenIsClosedWhenNextUsed) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        GTEST_SKIP() << "only Wine made such folders";
    TempDataFolder folder;
    ASSERT_TRUE(CreateDirectoryW(folder.path().c_str(), nullptr));
    ASSERT_FALSE(OnlyTheUserMayUse(folder.path()));
    EXPECT_EQ(folder.path(), DataFolder());
    EXPECT_TRUE(OnlyTheUserMayUse(folder.path()));
}
