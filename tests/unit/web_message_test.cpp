// The reader of page messages against what a hostile or careless page may post.
#include <gtest/gtest.h>

#include <climits>

#include "bridge/web_message.h"

namespace {

// Feeds JSON texts to ReadWebMessage and compares the parsed message, or checks that there is
// none. The tables cover top-level members against nested ones, escapes, numbers written as text,
// values out of range and malformed input. A parsed result is asserted before its members are
// read, so a failed parse ends that test instead of dereferencing nothing.
TEST(ReadWebMessage, ReadsTheTopLevelMembersOnly) {
    // A row that leaves a member out expects its default: id 0, rate and pitch 1.0, text empty.
    // Junk differs from an empty text here: a pitch of "abc" gives 0.0, while "" gives 1.0.
    struct Case {
        const wchar_t* json;
        const wchar_t* type;
        int id;
        double rate, pitch;
        const wchar_t* text;
    } cases[] = {
        {LR"({"type":"qb-speak","id":7,"rate":1.5,"pitch":0.5,"lang":"en","text":"hi"})",
         L"qb-speak", 7, 1.5, 0.5, L"hi"},
        // A key named inside a text is part of the text, wherever the real member stands.
        {LR"({"text":"say \"id\":9, \"rate\": 3","type":"qb-speak","id":2})", L"qb-speak", 2, 1.0,
         1.0, L"say \"id\":9, \"rate\": 3"},
        {LR"({"text":"type","type":"qb-speak"})", L"qb-speak", 0, 1.0, 1.0, L"type"},
        // Members of nested objects are not the message's.
        {LR"({"type":"qb-speak","opts":{"id":5,"rate":9},"text":{"x":1}})", L"qb-speak", 0, 1.0,
         1.0, L""},
        // Escapes, \u with a surrogate pair, spaces around the colon.
        {LR"({ "type" : "qb-speak" , "rate" :  1.5 , "text":"a\n\t\"\\\u00e9\ud83d\ude00"})",
         L"qb-speak", 0, 1.5, 1.0, L"a\n\t\"\\\u00e9\U0001F600"},
        // Numbers written as text are read as the old reader read them; junk is 0.
        {LR"({"type":"qb-speak","id":" 12abc","rate":"2.5x","pitch":"abc"})", L"qb-speak", 12, 2.5,
         0.0, L""},
        {LR"({"type":"qb-speak","id":3.9,"rate":null,"pitch":""})", L"qb-speak", 3, 1.0, 1.0, L""},
        {LR"({"type":"qb-speak","id":99999999999,"rate":"inf"})", L"qb-speak", INT_MAX, 1.0, 1.0,
         L""},
        {LR"({"type":"qb-speak","id":-99999999999})", L"qb-speak", INT_MIN, 1.0, 1.0, L""},
    };
    for (const auto& c : cases) {
        const auto message = ReadWebMessage(c.json);
        ASSERT_TRUE(message) << c.json;
        EXPECT_EQ(c.type, message->type);
        // Ids are cut towards zero and clamped to the range of int: 3.9 gives 3, and 99999999999
        // gives INT_MAX.
        EXPECT_EQ(c.id, message->id) << c.json;
        EXPECT_DOUBLE_EQ(c.rate, message->rate) << c.json;
        EXPECT_DOUBLE_EQ(c.pitch, message->pitch) << c.json;
        EXPECT_EQ(c.text, message->text) << c.json;
    }
}

// A message needs a complete JSON object with a non-empty text as its own "type". A type inside an
// array or a nested object does not count, nor does an object followed by more text.
TEST(ReadWebMessage, IgnoresWhatIsNoMessage) {
    // The letters alone reach MaxWebMessageLength, so the JSON around them takes the whole message
    // over it.
    const std::wstring huge =
        L"{\"type\":\"qb-speak\",\"text\":\"" + std::wstring(MaxWebMessageLength, L'a') + L"\"}";
    for (const std::wstring& json : std::initializer_list<std::wstring>{
             L"", L"\"qb-speak\"", L"[{\"type\":\"qb-speak\"}]", L"{\"type\":\"\"}", L"{\"id\":1}",
             L"{\"type\":null}", L"{\"inner\":{\"type\":\"qb-add-shortcut\"}}",
             L"{\"type\":\"qb-speak\",\"text\":\"abc\\", L"{\"type\":\"qb-speak\"", L"not json",
             L"{\"type\":\"qb-speak\"} trailing", huge})
        EXPECT_FALSE(ReadWebMessage(json)) << json.substr(0, 60).c_str();
}

// Unlike id, which falls back to 0, a missing index has to stay distinguishable from a real one: 0
// would name an entry, and -1 is passed on as it was sent.
TEST(ReadWebMessage, TheShortcutIndexIsMissingWhenAbsentOrEmpty) {
    struct Case {
        const wchar_t* json;
        std::optional<int> index;
    } cases[] = {
        {LR"({"type":"qb-shortcut-menu","index":2,"x":10,"y":20})", 2},
        {LR"({"type":"qb-shortcut-menu","index":"4"})", 4},
        {LR"({"type":"qb-shortcut-menu","index":-1})", -1},
        {LR"({"type":"qb-shortcut-menu"})", std::nullopt},
        {LR"({"type":"qb-shortcut-menu","index":""})", std::nullopt},
        {LR"({"type":"qb-shortcut-menu","index":null})", std::nullopt},
        {LR"({"type":"qb-shortcut-menu","data":{"index":1}})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto message = ReadWebMessage(c.json);
        ASSERT_TRUE(message) << c.json;
        // Compares the optionals themselves, so a default of 0 in place of a missing index fails
        // the test.
        EXPECT_EQ(c.index, message->index) << c.json;
    }
}

// The text is one unit over the spoken limit. Were it cut to the limit while being read, nobody
// after the reader could tell that it had been too long.
TEST(ReadWebMessage, ALongTextIsKeptWholeForTheBridgeToRefuse) {
    const std::wstring text(MaxSpokenTextLength + 1, L'x');
    const auto message = ReadWebMessage(L"{\"type\":\"qb-speak\",\"text\":\"" + text + L"\"}");
    ASSERT_TRUE(message);
    EXPECT_EQ(text, message->text);
}

} // namespace
