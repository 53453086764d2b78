// Download naming: where the name comes from, what makes it safe in a folder, and the " (n)"
// numbering around files that exist or are still being downloaded.
#include <gtest/gtest.h>

#include <set>

#include "downloads/download_names.h"

namespace {

TEST(DownloadFileName, TakesTheHeadersNameElseTheAddresssAndMakesItSafe) {
    const std::wstring longStem(300, L'x');
    struct Case {
        std::wstring disposition, uri, expected;
    } cases[] = {
        // Quoted names keep their spaces; unquoted ones are trimmed at ";".
        {L"attachment; filename=\"a b.pdf\"", L"https://h.test/x", L"a b.pdf"},
        {L"attachment; filename=  x.zip ; size=3", L"https://h.test/x", L"x.zip"},
        {L"attachment; filename=\" padded \"", L"", L" padded"},
        // Only the extended parameter: no "filename=", so the address names the file.
        {L"attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", L"https://h.test/f/cv.pdf?x=1",
         L"cv.pdf"},
        {L"", L"https://h.test/dir/", L"download"},
        {L"", L"https://h.test/dir/?name=a.txt", L"download"},
        {L"", L"https://h.test/a.txt#frag", L"a.txt"},
        // The address's escapes are undone, as the name reads to a person; what they spell is
        // made safe like any other name, and text that is no UTF-8 stays as it was sent.
        {L"", L"https://h.test/photos/summer%20trip.jpg", L"summer trip.jpg"},
        {L"", L"https://h.test/Gr%C3%BCn%20Tee.png", L"Gr\u00fcn Tee.png"},
        {L"", L"https://h.test/a%2F..%2F..%5Cevil.exe", L"a_.._.._evil.exe"},
        {L"", L"https://h.test/%2e%2e", L"download"},
        {L"", L"https://h.test/%43ON.txt", L"CON_.txt"},
        {L"", L"https://h.test/x%00y%3A.txt", L"x_y_.txt"},
        {L"", L"https://h.test/bad%FF%zz%4.txt", L"bad%FF%zz%4.txt"},
        {L"", L"noslash", L"download"},
        {L"", L"", L"download"},
        // Characters Windows forbids, control characters included.
        {L"attachment; filename=\"a:b?.txt\"", L"", L"a_b_.txt"},
        {L"attachment; filename=\"x\u0001y\tz\u001f.bin\"", L"", L"x_y_z_.bin"},
        {L"inline; filename=\"a*b<c>d|e\\\\f.txt\"", L"", L"a_b_c_d_e__f.txt"},
        // Reserved device names keep their extension and get "_" after the base name.
        {L"attachment; filename=CON.txt", L"", L"CON_.txt"},
        {L"attachment; filename=nul", L"", L"nul_"},
        {L"attachment; filename=\"Com7.tar.gz\"", L"", L"Com7_.tar.gz"},
        {L"attachment; filename=\"lpt0.txt\"", L"", L"lpt0.txt"},
        {L"attachment; filename=\"CONSOLE.txt\"", L"", L"CONSOLE.txt"},
        {L"attachment; filename=\"conout$.log\"", L"", L"conout$_.log"},
        {L"attachment; filename=\"LPT\u00b2.txt\"", L"", L"LPT\u00b2_.txt"},
        // Trailing dots and spaces are dropped by Windows: they go here already.
        {L"attachment; filename=\"report.pdf. . \"", L"", L"report.pdf"},
        {L"attachment; filename=\"...\"", L"", L"download"},
        // An over-long stem is shortened, the extension kept.
        {L"attachment; filename=\"" + longStem + L".tar.gz\"", L"",
         std::wstring(MaxDownloadNameLength - 3, L'x') + L".gz"},
        {L"attachment; filename=\"" + longStem + L"\"", L"",
         std::wstring(MaxDownloadNameLength, L'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, DownloadFileName(c.disposition, c.uri))
            << "disposition [" << std::string(c.disposition.begin(), c.disposition.end())
            << "] uri [" << std::string(c.uri.begin(), c.uri.end()) << "]";
}

TEST(DownloadFileName, TheEnginesNameComesAfterTheHeadersAndBeforeTheAddresss) {
    struct Case {
        std::wstring disposition, engineName, expected;
    } cases[] = {
        {L"attachment; filename=\"same.bin\"", L"other.bin", L"same.bin"},
        // A header form the browser's reading leaves alone, read by the engine.
        {L"attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", L"r\u00e9sum\u00e9.pdf",
         L"r\u00e9sum\u00e9.pdf"},
        // No name from the server: the link's download attribute, as the engine proposes it.
        {L"", L"mine.txt", L"mine.txt"},
        {L"", L"", L"samedl"},
        // Made safe like any other name.
        {L"", L"evil\u202Etxt.exe", L"evil_txt.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected,
                  DownloadFileName(c.disposition, L"https://h.test/samedl", c.engineName))
            << std::string(c.engineName.begin(), c.engineName.end());
}

TEST(DownloadFileName, NoNameEverLeavesItsFolder) {
    for (const std::wstring name :
         {L"../../evil.exe", L"..\\..\\evil.exe", L"C:\\Windows\\evil.dll", L"..", L".",
          L"\\\\server\\share\\x", L"/etc/passwd", L"a/../../b"}) {
        const std::wstring safe =
            DownloadFileName(L"attachment; filename=\"" + name + L"\"", L"https://h.test/");
        EXPECT_EQ(std::wstring::npos, safe.find_first_of(L"\\/:")) << safe.size();
        EXPECT_NE(L"..", safe);
        EXPECT_NE(L".", safe);
        EXPECT_FALSE(safe.empty());
    }
}

TEST(DownloadFileName, FormatCharactersCannotDisguiseTheType) {
    // Each of these reorders or hides text when shown: "photo<RLO>gpj.exe" reads as
    // "photoexe.jpg" in a folder window or a toast.
    struct Case {
        std::wstring name, expected;
    } cases[] = {
        {L"photo\u202Egpj.exe", L"photo_gpj.exe"},
        {L"a\u200Eb\u200Fc.txt", L"a_b_c.txt"},
        {L"\u202Aa\u202Bb\u202Cc\u202Dd.txt", L"_a_b_c_d.txt"},
        {L"a\u2066b\u2067c\u2068d\u2069.txt", L"a_b_c_d_.txt"},
        {L"a\u200Bb\u200Cc\u200Dd.txt", L"a_b_c_d.txt"},
        {L"\uFEFFreadme.txt", L"_readme.txt"},
        // Neighbours of those ranges are ordinary text.
        {L"a\u200Ab\u2010c\u2070.txt", L"a\u200Ab\u2010c\u2070.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, SafeDownloadName(c.name)) << "case " << (&c - cases);
        EXPECT_EQ(c.expected, DownloadFileName(L"attachment; filename=\"" + c.name + L"\"", L""));
    }
}

TEST(DownloadFileName, ShorteningNeverSplitsASurrogatePair) {
    std::wstring name;
    while (name.size() < 2 * MaxDownloadNameLength)
        name += L"\U0001F600"; // two UTF-16 units each
    const std::wstring safe = SafeDownloadName(name + L".txt");
    EXPECT_LE(safe.size(), MaxDownloadNameLength);
    EXPECT_EQ(L".txt", safe.substr(safe.size() - 4));
    const wchar_t last = safe[safe.size() - 5];
    EXPECT_TRUE(last >= 0xDC00 && last <= 0xDFFF) << std::hex << static_cast<int>(last);
}

TEST(NumberedName, GoesBeforeTheLastDot) {
    EXPECT_EQ(L"report (2).pdf", NumberedName(L"report.pdf", 2));
    EXPECT_EQ(L"archive.tar (3).gz", NumberedName(L"archive.tar.gz", 3));
    EXPECT_EQ(L"README (10)", NumberedName(L"README", 10));
}

TEST(UnnumberedName, UndoesNumberedNameAndLeavesOtherNamesAlone) {
    for (const wchar_t* name : {L"report.pdf", L"archive.tar.gz", L"README"}) {
        for (int n : {2, 10, 9999})
            EXPECT_EQ(name, UnnumberedName(NumberedName(name, n)));
        EXPECT_EQ(name, UnnumberedName(name));
    }
    for (const wchar_t* name : {L"(2).txt", L"a(2).txt", L"a ().txt", L"a (x).txt", L"a (2)b.txt"})
        EXPECT_EQ(name, UnnumberedName(name));
}

TEST(FirstFreePath, SkipsExistingAndRunningFilesAlike) {
    // Files on disk and paths of downloads still running count the same.
    std::set<std::wstring> taken = {L"D:\\dl\\report.pdf", L"D:\\dl\\report (2).pdf"};
    const auto isTaken = [&](const std::wstring& path) { return taken.count(path) != 0; };
    EXPECT_EQ(L"D:\\dl\\report (3).pdf", FirstFreePath(L"D:\\dl", L"report.pdf", isTaken));
    EXPECT_EQ(L"D:\\dl\\other.pdf", FirstFreePath(L"D:\\dl", L"other.pdf", isTaken));
    EXPECT_EQ(L"D:\\dl\\report (3).pdf", FirstFreePath(L"D:\\dl\\", L"report.pdf", isTaken));
    // Something that calls every name taken ends the search instead of hanging.
    EXPECT_EQ(L"", FirstFreePath(L"D:\\dl", L"x", [](const std::wstring&) { return true; }));
}

} // namespace
