// The Run JavaScript window against the fake engine: the code runs in the active tab and its
// result shows, the code outlives the window and the browser, scripts are saved once, and the
// default name follows the first line.
#include <gtest/gtest.h>

#include "scripts/script_saving.h"
#include "store/data_folder.h"
#include "store/saved_scripts.h"
#include "store/settings.h"
#include "tabs/run_javascript.h"
#include "tool_windows.h"
#include "ui/run_js_window.h"

namespace core_test {
namespace {

using namespace tool_test;

TEST(DefaultScriptName, TakesTheFirstLineWithTextCutAfterThirtyCharacters) {
    const SYSTEMTIME at{2024, 3, 2, 5, 14, 7, 0, 0}; // 5 March, 14:07
    const std::wstring smile = L"\U0001F600";        // two UTF-16 units, one character
    struct Case {
        std::wstring code, expected;
    } cases[] = {
        {L"\n  alert(1)  \nmore()", L"alert(1)"},
        {L"\r\n\t\r\nx = 1\r\n", L"x = 1"},
        {std::wstring(30, L'a'), std::wstring(30, L'a')},
        {std::wstring(40, L'b'), std::wstring(30, L'b') + L"\u2026 "},
        // A character outside the basic plane counts once and is never cut in half.
        {std::wstring(29, L'c') + smile + L"tail", std::wstring(29, L'c') + smile + L"\u2026 "},
        {std::wstring(15, L'd') + smile + smile + std::wstring(13, L'e'),
         std::wstring(15, L'd') + smile + smile + std::wstring(13, L'e')},
        {L"", L"Script 05/03 14:07"},
        {L" \n\t\n ", L"Script 05/03 14:07"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(DefaultScriptName(k.code, at), k.expected) << testing::PrintToString(k.code);
}

class RunJsWindow : public ToolWindowTest {
protected:
    static HWND Open() {
        OpenRunJsWindow();
        return RunJs.window;
    }
    static void SetCode(const std::wstring& code) { SetWindowTextW(RunJs.codeEdit, code.c_str()); }
};

TEST_F(RunJsWindow, RunsTheCodeInTheActiveTabAndShowsItsResult) {
    OpenTab(L"https://a.test/");
    auto active = OpenTab(L"https://b.test/");
    HWND window = Open();
    ASSERT_TRUE(window);
    EXPECT_EQ(ClassOf(window), L"QBRunJs");
    EXPECT_EQ(Text(window), L"Run JavaScript");

    SetCode(L"return 1+1");
    Press(window, IDC_RUNJS_RUN);
    ASSERT_EQ(ViewOf(active)->executed.size(), 1u);
    EXPECT_EQ(ViewOf(active)->executed[0].script, WrapUserScript(L"return 1+1"));
    ViewOf(active)->CompleteScript(0, S_OK, L"2");
    EXPECT_EQ(Text(RunJs.status), L"Result: 2");
    EXPECT_EQ(Settings.lastjs, L"return 1+1");

    SetCode(L"throw new Error('boom')");
    Press(window, IDC_RUNJS_RUN);
    ViewOf(active)->CompleteScript(1, S_OK, L"\"Error: boom\"");
    EXPECT_EQ(Text(RunJs.status), L"Error: boom");

    // A result that arrives after a newer run started does not overwrite the newer one's line.
    SetCode(L"return 'slow'");
    Press(window, IDC_RUNJS_RUN);
    SetCode(L"return 'fast'");
    Press(window, IDC_RUNJS_RUN);
    ViewOf(active)->CompleteScript(3, S_OK, L"\"fast\"");
    ViewOf(active)->CompleteScript(2, S_OK, L"\"slow\"");
    EXPECT_EQ(Text(RunJs.status), L"Result: fast");
}

TEST_F(RunJsWindow, WithoutATabRunDoesNothingAndKeepsTheLastScript) {
    Settings.lastjs = L"kept()";
    HWND window = Open();
    SetCode(L"return 2");
    Press(window, IDC_RUNJS_RUN);
    EXPECT_EQ(Settings.lastjs, L"kept()");
    EXPECT_EQ(Text(RunJs.status), L"");
}

TEST_F(RunJsWindow, TheCodeSurvivesClosingAndARestartAndComesBackWhenOpened) {
    const std::wstring code =
        L"const a = 1;\r\n\r\n  return a + 1;  \r\n// \u042e\u0440\u0438\u0439";
    HWND window = Open();
    SetCode(code);
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(RunJs.window);
    EXPECT_EQ(Settings.lastjs, code);

    Settings = SettingsRecord{}; // a new run of the browser
    LoadSettings();
    EXPECT_EQ(Settings.lastjs, code);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Text(RunJs.codeEdit), code);

    // Opening again brings the same window forward.
    HWND first = RunJs.window;
    OpenRunJsWindow();
    EXPECT_EQ(RunJs.window, first);
    EXPECT_EQ(presented_, (std::vector<HWND>{window, first, first}));
    Press(first, IDC_RUNJS_CLOSE);
    EXPECT_FALSE(IsWindow(first));
}

TEST_F(RunJsWindow, SavesEachCodeOnceUnderTheNameGivenOrTheDefaultOne) {
    HWND window = Open();
    SetCode(L"\n  alert(1)");
    Press(window, IDC_RUNJS_SAVE);
    EXPECT_EQ(Text(RunJs.status), L"Script saved");
    SetWindowTextW(RunJs.nameEdit, L"  Another name ");
    Press(window, IDC_RUNJS_SAVE);
    EXPECT_EQ(Text(RunJs.status), L"Already saved");
    SetCode(L"return 3");
    Press(window, IDC_RUNJS_SAVE);
    SetCode(L"  \n ");
    Press(window, IDC_RUNJS_SAVE);
    EXPECT_EQ(Text(RunJs.status), L"Script is empty");
    EXPECT_EQ(LoadScripts(), (std::vector<SavedScript>{{L"alert(1)", L"\n  alert(1)"},
                                                       {L"Another name", L"return 3"}}));
    // The fields keep what they hold; Clear empties the code only.
    Press(window, IDC_RUNJS_CLEAR);
    EXPECT_EQ(Text(RunJs.codeEdit), L"");
    EXPECT_EQ(Text(RunJs.nameEdit), L"  Another name ");
}

TEST_F(RunJsWindow, AScriptsFilePastItsCapsIsLeftWholeAndSavingSaysThereIsNoRoom) {
    // Written elsewhere: two scripts that together pass the byte limit, so only the first is
    // read and a small new one would still fit beside it.
    const std::wstring code(MaxScriptsFileBytes / 2, L'c');
    const std::wstring many = L"[{\"name\":\"a\",\"code\":\"" + code +
                              L"\"},{\"name\":\"b\",\"code\":\"" + code + L"\"}]";
    const std::wstring path = DataFolder() + L"\\" + ScriptsFileName;
    ASSERT_TRUE(WriteUtf8File(path, many));
    std::string before;
    ASSERT_TRUE(ReadFileBytes(path, before));

    HWND window = Open();
    SetCode(L"return 4");
    Press(window, IDC_RUNJS_SAVE);
    EXPECT_EQ(Text(RunJs.status), L"No room for more scripts");
    std::string after;
    ReadFileBytes(path, after);
    EXPECT_TRUE(after == before) << "the scripts past the caps were dropped";
}

} // namespace
} // namespace core_test
