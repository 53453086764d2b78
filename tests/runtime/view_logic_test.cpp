// The view's pure rules: base64 frames, key descriptions, modifiers, coordinates under zoom,
// click series, wheel direction, typed text and clipboard text.
#include "core/base64.h"
#include "view/key_map.h"
#include "view/text_input.h"
#include "view/view_input.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

// Copies by iterators, so a zero byte would not cut the result short.
std::string AsString(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Padding is optional: "Zm9vYg" leaves two characters after "foo", 12 bits, of which 8 make the
// 'b' and 4 are dropped. Line breaks between groups are skipped. Empty text is valid and gives an
// empty vector, not an empty optional.
TEST(ViewBase64, DecodesStandardTextWithAndWithoutPadding) {
    struct Case {
        const char* encoded;
        const char* decoded;
    };
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9v\r\nYmFy", "foobar"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<uint8_t>> out = DecodeBase64(c.encoded);
        // The assertion ends the test at the first refused case, because reading an empty optional
        // below would be undefined.
        ASSERT_TRUE(out) << c.encoded;
        EXPECT_EQ(AsString(*out), c.decoded) << c.encoded;
    }
}

// "Z" and "Zm9vY" leave one character over, only 6 bits and too few for a byte. The others hold a
// character outside the alphabet, data after padding, too much padding, or the URL-safe '-' and
// '_', which this decoder does not accept.
TEST(ViewBase64, RejectsDamagedText) {
    for (const char* bad : {"Z", "Zm9vY", "Zm9v!", "Zg=x", "Zg===", "Z===", "-_-_", "Zm=9v"})
        EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

TEST(ViewBase64, RoundTripsEveryByteValue) {
    // A hand-rolled encoder kept beside the test: every byte value in every position of a
    // group must survive.
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    // Multiplying by the odd number 7 makes each full run of 256 indexes yield every byte value
    // once, and i / 256 shifts the next run by one. The length of 770 leaves two bytes after 256
    // full groups, so the text ends in a padded group.
    for (int i = 0; i < 256 * 3 + 2; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. Bytes past the
        // end stay zero bits here.
        uint32_t group = bytes[i] << 16;
        if (i + 1 < bytes.size())
            group |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // '=' stands where no input byte reaches. In the last group i is 768, so byte 769 exists
        // and 770 does not: three letters and one '='.
        text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    std::optional<std::vector<uint8_t>> out = DecodeBase64(text);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, bytes);
}

// The key name follows Shift and Caps Lock, which cancel each other for letters, while the code
// names the physical key and keyCode stays the virtual key. The extended bit separates Enter from
// NumpadEnter; the two Shift keys both come without it and differ only by scan code. An unknown
// key keeps its number but gets "Unidentified" and an empty code.
TEST(ViewKeys, DescribesKeysAsTheDomNamesThem) {
    struct Case {
        unsigned vk;
        unsigned scan;
        bool extended, shift, caps;
        const char* key;
        const char* code;
        int keyCode;
    };
    const Case cases[] = {
        {'A', 0x1E, false, false, false, "a", "KeyA", 'A'},
        {'A', 0x1E, false, true, false, "A", "KeyA", 'A'},
        {'A', 0x1E, false, false, true, "A", "KeyA", 'A'},
        {'A', 0x1E, false, true, true, "a", "KeyA", 'A'},
        {'1', 0x02, false, false, false, "1", "Digit1", '1'},
        {'1', 0x02, false, true, false, "!", "Digit1", '1'},
        {VK_OEM_2, 0x35, false, true, false, "?", "Slash", VK_OEM_2},
        {VK_SPACE, 0x39, false, false, false, " ", "Space", VK_SPACE},
        {VK_RETURN, 0x1C, false, false, false, "Enter", "Enter", VK_RETURN},
        {VK_RETURN, 0x1C, true, false, false, "Enter", "NumpadEnter", VK_RETURN},
        {VK_TAB, 0x0F, false, false, false, "Tab", "Tab", VK_TAB},
        {VK_BACK, 0x0E, false, false, false, "Backspace", "Backspace", VK_BACK},
        {VK_ESCAPE, 0x01, false, false, false, "Escape", "Escape", VK_ESCAPE},
        {VK_LEFT, 0x4B, true, false, false, "ArrowLeft", "ArrowLeft", VK_LEFT},
        {VK_UP, 0x48, true, false, false, "ArrowUp", "ArrowUp", VK_UP},
        {VK_RIGHT, 0x4D, true, false, false, "ArrowRight", "ArrowRight", VK_RIGHT},
        {VK_DOWN, 0x50, true, false, false, "ArrowDown", "ArrowDown", VK_DOWN},
        {VK_HOME, 0x47, true, false, false, "Home", "Home", VK_HOME},
        {VK_END, 0x4F, true, false, false, "End", "End", VK_END},
        {VK_PRIOR, 0x49, true, false, false, "PageUp", "PageUp", VK_PRIOR},
        {VK_NEXT, 0x51, true, false, false, "PageDown", "PageDown", VK_NEXT},
        {VK_DELETE, 0x53, true, false, false, "Delete", "Delete", VK_DELETE},
        // The same keys on the keypad with NumLock off arrive without the extended bit.
        {VK_HOME, 0x47, false, false, false, "Home", "Numpad7", VK_HOME},
        {VK_DELETE, 0x53, false, false, false, "Delete", "NumpadDecimal", VK_DELETE},
        {VK_NUMPAD5, 0x4C, false, false, false, "5", "Numpad5", VK_NUMPAD5},
        {VK_ADD, 0x4E, false, false, false, "+", "NumpadAdd", VK_ADD},
        {VK_F1, 0x3B, false, false, false, "F1", "F1", VK_F1},
        {VK_F12, 0x58, false, false, false, "F12", "F12", VK_F12},
        {VK_SHIFT, 0x2A, false, true, false, "Shift", "ShiftLeft", VK_SHIFT},
        {VK_SHIFT, 0x36, false, true, false, "Shift", "ShiftRight", VK_SHIFT},
        {VK_CONTROL, 0x1D, true, false, false, "Control", "ControlRight", VK_CONTROL},
        {VK_MENU, 0x38, false, false, false, "Alt", "AltLeft", VK_MENU},
        {VK_LWIN, 0x5B, true, false, false, "Meta", "MetaLeft", VK_LWIN},
        {0xFF, 0, false, false, false, "Unidentified", "", 0xFF},
    };
    for (const Case& c : cases) {
        KeyDescription key = DescribeKey(c.vk, c.scan, c.extended, c.shift, c.caps);
        EXPECT_EQ(key.key, c.key) << c.vk;
        EXPECT_EQ(key.code, c.code) << c.vk;
        EXPECT_EQ(key.keyCode, c.keyCode) << c.vk;
    }
}

// The last two arguments of KeyEventParams are the repeat flag and the system key flag. Side and
// keypad are not passed in: they come from the description that DescribeKey made.
TEST(ViewKeys, KeyEventsCarryTypeNamesModifiersAndSides) {
    nlohmann::json down =
        KeyEventParams("rawKeyDown", DescribeKey(VK_RETURN, 0x1C, false, false, false),
                       kModifierCtrl | kModifierShift, true, false);
    EXPECT_EQ(down["type"], "rawKeyDown");
    EXPECT_EQ(down["key"], "Enter");
    EXPECT_EQ(down["code"], "Enter");
    EXPECT_EQ(down["windowsVirtualKeyCode"], VK_RETURN);
    // Ctrl is 2 and Shift is 8 in the DevTools mask, so both together give 10.
    EXPECT_EQ(down["modifiers"], 10);
    EXPECT_EQ(down["autoRepeat"], true);
    EXPECT_FALSE(down.contains("text")); // text comes with the character event

    nlohmann::json rightShift =
        KeyEventParams("keyUp", DescribeKey(VK_SHIFT, 0x36, false, false, false), 0, false, false);
    // Location 2 is the right-hand side in the DOM; scan code 0x36 is what tells this Shift from
    // the left one.
    EXPECT_EQ(rightShift["location"], 2);
    nlohmann::json keypad =
        KeyEventParams("keyUp", DescribeKey(VK_NUMPAD1, 0x4F, false, false, false), 0, false, true);
    // The keypad flag follows from the virtual key and scan code, the system flag from the last
    // argument.
    EXPECT_EQ(keypad["isKeypad"], true);
    EXPECT_EQ(keypad["isSystemKey"], true);

    // The text is UTF-8, here the two bytes of one accented letter. A carriage return also gets
    // the key name "Enter", as its text alone names no key.
    nlohmann::json typed = CharEventParams("\xc3\xa9", kModifierShift);
    EXPECT_EQ(typed["type"], "char");
    EXPECT_EQ(typed["text"], "\xc3\xa9");
    EXPECT_EQ(typed["modifiers"], kModifierShift);
    EXPECT_EQ(CharEventParams("\r", 0)["key"], "Enter");
}

// Windows reports AltGr as Ctrl and Alt held together, so Alt is removed along with Ctrl but kept
// when it is alone. Ctrl+Alt+Shift is 2 + 1 + 8 = 11 and leaves 8, the Shift bit.
TEST(ViewKeys, TypedTextNeverCarriesCtrlSoChromiumKeepsAltGrCharacters) {
    const int ctrl = kModifierCtrl, shift = kModifierShift, alt = kModifierAlt;
    EXPECT_EQ(TypedTextModifiers(0), 0);
    EXPECT_EQ(TypedTextModifiers(shift), shift);
    EXPECT_EQ(TypedTextModifiers(alt), alt);
    EXPECT_EQ(TypedTextModifiers(ctrl | alt), 0);             // AltGr
    EXPECT_EQ(TypedTextModifiers(ctrl | alt | shift), shift); // Shift+AltGr
    EXPECT_EQ(TypedTextModifiers(ctrl | shift), shift);
    EXPECT_EQ(TypedTextModifiers(kModifierMeta), kModifierMeta);
}

// The whole mask is compared, not single bits. Ctrl+Alt+C must stay None because it may be AltGr
// typing a character, and Delete alone must reach the page as an ordinary key. Ctrl+Shift is
// accepted for V but not for A.
TEST(ViewKeys, ClipboardShortcutsNeedExactlyTheirModifiers) {
    struct Case {
        unsigned vk;
        int modifiers;
        ClipboardShortcut expected;
    };
    const int ctrl = kModifierCtrl, shift = kModifierShift, alt = kModifierAlt;
    const Case cases[] = {
        {'A', ctrl, ClipboardShortcut::SelectAll},
        {'C', ctrl, ClipboardShortcut::Copy},
        {VK_INSERT, ctrl, ClipboardShortcut::Copy},
        {'X', ctrl, ClipboardShortcut::Cut},
        {VK_DELETE, shift, ClipboardShortcut::Cut},
        {'V', ctrl, ClipboardShortcut::Paste},
        {'V', ctrl | shift, ClipboardShortcut::Paste},
        {VK_INSERT, shift, ClipboardShortcut::Paste},
        {'C', 0, ClipboardShortcut::None},
        {'C', ctrl | alt, ClipboardShortcut::None},
        {'V', alt, ClipboardShortcut::None},
        {'A', ctrl | shift, ClipboardShortcut::None},
        {VK_DELETE, 0, ClipboardShortcut::None},
        {'Z', ctrl, ClipboardShortcut::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyShortcut(c.vk, c.modifiers), c.expected) << c.vk << " " << c.modifiers;
}

// Keys that produce a character, including space and the keypad digits, are offered only with Ctrl
// or Alt; Shift is not enough since it merely changes the character. Named keys such as F5, Tab or
// Left are offered even without modifiers.
TEST(ViewKeys, TheHostIsOfferedEveryKeyThatMayBeAShortcutAndNoTypedCharacter) {
    struct Case {
        unsigned vk;
        int modifiers;
        bool offered;
    };
    const int ctrl = kModifierCtrl, shift = kModifierShift, alt = kModifierAlt;
    const Case cases[] = {
        {'T', 0, false},           {'T', shift, false},  {'7', 0, false},
        {VK_OEM_PERIOD, 0, false}, {VK_SPACE, 0, false}, {VK_NUMPAD4, 0, false},
        {VK_ADD, 0, false},        {'T', ctrl, true},    {'D', alt, true},
        {'Q', ctrl | alt, true}, // AltGr: the host declines it and the page types '@'
        {VK_F5, 0, true},          {VK_ESCAPE, 0, true}, {VK_TAB, 0, true},
        {VK_RETURN, 0, true},      {VK_LEFT, 0, true},   {VK_BACK, 0, true},
        {VK_CONTROL, ctrl, true},  {VK_F5, shift, true},
    };
    for (const Case& c : cases) {
        // The scan code is 0 because the decision needs no physical position. Shift is taken from
        // the mask so that description and modifiers agree.
        KeyDescription key = DescribeKey(c.vk, 0, false, (c.modifiers & shift) != 0, false);
        EXPECT_EQ(IsAcceleratorKey(key, c.modifiers), c.offered) << c.vk << " " << c.modifiers;
    }
}

// The four flags map to the bits 1, 2, 4 and 8, which DevTools assigns to Alt, Ctrl, Meta and
// Shift.
TEST(ViewMouse, ModifiersAndButtonsUseTheDevToolsBits) {
    EXPECT_EQ(ModifierMask({}), 0);
    EXPECT_EQ(ModifierMask({true, false, false, false}), 1);
    EXPECT_EQ(ModifierMask({false, true, false, false}), 2);
    EXPECT_EQ(ModifierMask({false, false, true, false}), 4);
    EXPECT_EQ(ModifierMask({false, false, false, true}), 8);
    EXPECT_EQ(ModifierMask({true, true, true, true}), 15);

    EXPECT_EQ(ButtonsFromKeyFlags(0), 0);
    // Windows packs Ctrl and Shift into the same word as the buttons, so they have to be masked
    // out: 1 + 8 + 4 comes in and 1 goes out.
    EXPECT_EQ(ButtonsFromKeyFlags(MK_LBUTTON | MK_CONTROL | MK_SHIFT), 1);
    EXPECT_EQ(ButtonsFromKeyFlags(MK_RBUTTON), 2);
    // The values are translated rather than copied: MK_MBUTTON is 16 in Windows but 4 in DevTools.
    // The two X buttons become 8 and 16, together 24.
    EXPECT_EQ(ButtonsFromKeyFlags(MK_MBUTTON), 4);
    EXPECT_EQ(ButtonsFromKeyFlags(MK_XBUTTON1 | MK_XBUTTON2), 24);
    EXPECT_EQ(ButtonsFromKeyFlags(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), 7);
}

// At zoom 1.5 the client point (120, 45) is page point (80, 30). Negative coordinates are scaled
// too, not clamped to the view's edge.
TEST(ViewMouse, ClientPointsAreDividedByTheZoom) {
    PagePoint same = ClientToPage(120, 45, 1.0);
    EXPECT_DOUBLE_EQ(same.x, 120);
    EXPECT_DOUBLE_EQ(same.y, 45);
    PagePoint zoomedIn = ClientToPage(120, 45, 1.5);
    EXPECT_DOUBLE_EQ(zoomedIn.x, 80);
    EXPECT_DOUBLE_EQ(zoomedIn.y, 30);
    PagePoint zoomedOut = ClientToPage(-10, 30, 0.5);
    EXPECT_DOUBLE_EQ(zoomedOut.x, -20);
    EXPECT_DOUBLE_EQ(zoomedOut.y, 60);
    // A zoom that cannot divide leaves the point as it is.
    for (double bad : {0.0, -2.0, std::nan("")}) {
        // NaN fails every ordered comparison, so a check for zoom <= 0 alone would let it through
        // and spoil both coordinates.
        PagePoint p = ClientToPage(7, 9, bad);
        EXPECT_DOUBLE_EQ(p.x, 7);
        EXPECT_DOUBLE_EQ(p.y, 9);
    }
}

// With limits of 500 ms and 4 pixels each way, a press that misses one condition starts a new
// series at 1, and the next press is measured against that one.
TEST(ViewMouse, ClickSeriesContinueOnlyForTheSameButtonSoonAndNear) {
    ClickCounter::Limits limits{500, 4, 4};
    ClickCounter clicks;
    EXPECT_EQ(clicks.Press(MouseButton::Left, 10, 10, 1000, limits), 1);
    EXPECT_EQ(clicks.Press(MouseButton::Left, 11, 9, 1200, limits), 2);
    EXPECT_EQ(clicks.Press(MouseButton::Left, 11, 9, 1400, limits), 3);
    // Current() reads the count without registering another press.
    EXPECT_EQ(clicks.Current(), 3);
    // 2000 - 1400 is 600 ms, over the limit of 500.
    EXPECT_EQ(clicks.Press(MouseButton::Left, 11, 9, 2000, limits), 1);  // too late
    // Only 100 ms later, but x moved from 11 to 20.
    EXPECT_EQ(clicks.Press(MouseButton::Left, 20, 9, 2100, limits), 1);  // too far
    EXPECT_EQ(clicks.Press(MouseButton::Right, 20, 9, 2200, limits), 1); // other button
    EXPECT_EQ(clicks.Press(MouseButton::Right, 20, 9, 2300, limits), 2);
    // The tick count wraps after 49 days; a series across the wrap still counts.
    ClickCounter wrapping;
    // In 32-bit unsigned arithmetic 0x40 - 0xFFFFFF00 is 0x140, or 320 ms, which is within the
    // limit. A signed or wider difference would break the series.
    EXPECT_EQ(wrapping.Press(MouseButton::Left, 0, 0, 0xFFFFFF00u, limits), 1);
    EXPECT_EQ(wrapping.Press(MouseButton::Left, 0, 0, 0x40, limits), 2);
}

// One notch of 120 becomes 100 with the sign reversed for the vertical wheel, because Windows
// counts away from the user as positive and the page counts down as positive. The horizontal wheel
// keeps its sign. Half a notch gives half the distance, so fine-grained wheels are not rounded
// away.
TEST(ViewMouse, WheelTowardsTheUserScrollsDown) {
    EXPECT_DOUBLE_EQ(WheelDeltaToDeltaY(-WHEEL_DELTA), 100);
    EXPECT_DOUBLE_EQ(WheelDeltaToDeltaY(WHEEL_DELTA), -100);
    EXPECT_DOUBLE_EQ(WheelDeltaToDeltaY(WHEEL_DELTA / 2), -50);
    EXPECT_DOUBLE_EQ(HorizontalWheelDeltaToDeltaX(WHEEL_DELTA), 100);

    MouseEvent wheel;
    wheel.type = "mouseWheel";
    wheel.point = {3, 4};
    wheel.deltaY = 100;
    nlohmann::json params = MouseEventParams(wheel);
    EXPECT_EQ(params["deltaY"], 100.0);
    // A wheel event carries both deltas, even one left at zero, whereas a press carries no deltaY.
    EXPECT_EQ(params["deltaX"], 0.0);
    EXPECT_EQ(params["button"], "none");
    MouseEvent press;
    press.type = "mousePressed";
    EXPECT_FALSE(MouseEventParams(press).contains("deltaY"));
}

// The IDC_ names are resource numbers cast to pointers, so these comparisons look at the number
// and read no string.
TEST(ViewMouse, CursorFollowsTheCssKeyword) {
    EXPECT_EQ(CursorForCss("pointer"), IDC_HAND);
    EXPECT_EQ(CursorForCss("text"), IDC_IBEAM);
    EXPECT_EQ(CursorForCss("default"), IDC_ARROW);
    EXPECT_EQ(CursorForCss("auto"), IDC_ARROW);
    EXPECT_EQ(CursorForCss("col-resize"), IDC_SIZEWE);
    // A list with an image is not parsed for its fallback keyword: it gets the arrow although
    // "pointer" follows.
    EXPECT_EQ(CursorForCss("url(x.cur), pointer"), IDC_ARROW);
    EXPECT_EQ(CursorForCss(""), IDC_ARROW);
}

TEST(ViewText, SurrogatePairsArriveAsOneCharacter) {
    SurrogateJoiner joiner;
    EXPECT_EQ(joiner.Feed(u'a'), u"a");
    // A high surrogate yields nothing yet; the joiner holds it until the next unit arrives.
    EXPECT_FALSE(joiner.Feed(0xD83D));
    // 0xD83D gives the upper ten bits 0x3D and 0xDE00 the lower ten 0x200: 0x10000 + 0xF400 +
    // 0x200 = 0x1F600.
    EXPECT_EQ(joiner.Feed(0xDE00), std::u16string(u"\U0001F600"));
    // A lone low surrogate, and a high one followed by a plain character, are dropped.
    EXPECT_FALSE(joiner.Feed(0xDE00));
    EXPECT_FALSE(joiner.Feed(0xD83D));
    // The held surrogate must be forgotten here, or it would be joined to a later unit.
    EXPECT_EQ(joiner.Feed(u'b'), u"b");
}

TEST(ViewText, ConvertsBetweenUtf16AndUtf8) {
    // The four characters take one, two, three and four bytes in UTF-8, so each sequence length is
    // covered in both directions.
    EXPECT_EQ(Utf16ToUtf8(u"h\u00e9\u20ac\U0001F600"), "h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(Utf8ToUtf16("h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), u"h\u00e9\u20ac\U0001F600");
    // Malformed input turns into replacement characters, never into a failure.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD"); // overlong '/'
    // One replacement per byte, so the count shows how much was lost; replacing the cut sequence
    // as a whole would give just one.
    EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD"); // truncated
}

// Enter's carriage return counts as text, but the other control characters here do not, nor does
// an empty string. Backspace and Tab act through their key events, so typing them as well would
// insert stray characters.
TEST(ViewText, OnlyRealTextIsTyped) {
    EXPECT_TRUE(IsTypedText(u"a"));
    EXPECT_TRUE(IsTypedText(u"\r"));
    EXPECT_TRUE(IsTypedText(u"\U0001F600"));
    EXPECT_FALSE(IsTypedText(u""));
    EXPECT_FALSE(IsTypedText(u"\x01")); // Ctrl+A's character
    EXPECT_FALSE(IsTypedText(u"\x16")); // Ctrl+V's character
    EXPECT_FALSE(IsTypedText(u"\b"));
    EXPECT_FALSE(IsTypedText(u"\t"));
    EXPECT_FALSE(IsTypedText(u"\x7f"));
}

TEST(ViewText, ClipboardTextChangesLineEndsBothWays) {
    // A CR LF pair becomes one line feed, not two, and a lone CR becomes one as well.
    EXPECT_EQ(TextForPage(u"one\r\ntwo\rthree\nfour"), "one\ntwo\nthree\nfour");
    // The explicit length of 9 carries the text past the embedded zero; the conversion then stops
    // at that zero, where clipboard text ends.
    EXPECT_EQ(TextForPage(std::u16string(u"kept\0lost", 9)), "kept");
    EXPECT_EQ(TextForPage(u"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
    // An existing CR LF stays as it is: adding a CR before each LF blindly would double it.
    EXPECT_EQ(TextForClipboard("one\ntwo\r\nthree"), u"one\r\ntwo\r\nthree");
    EXPECT_EQ(TextForClipboard("\n"), u"\r\n");
}

} // namespace
} // namespace rt
