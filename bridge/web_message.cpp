/*
 * Parses one posted JSON text into a WebMessage. ReadWebMessage turns away what it cannot use,
 * then brings each member to text with MemberText and converts the numeric ones with ToInt or
 * ToNumber, so 5 and "5" give the same result.
 */
#include "bridge/web_message.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "store/data_folder.h"

namespace {

using Json = nlohmann::json;

// A member as text: what a flat reader of the object would have found for it.
std::wstring MemberText(const Json& object, const char* key) {
    auto member = object.find(key);
    if (member == object.end())
        return {};
    if (member->is_string())
        return FromUtf8(member->get_ref<const std::string&>());
    if (member->is_number() || member->is_boolean())
        return FromUtf8(member->dump());
    return {};
}

// _wtoi's reading (white space, a sign, the leading digits) without its overflow.
int ToInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Stopping just past 2147483648, the magnitude of INT_MIN, keeps value far from
        // overflowing: "-99999999999" stops at 9999999999 and is clamped to INT_MIN below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

double ToNumber(const std::wstring& text, double fallback) {
    if (text.empty())
        return fallback;
    const double value = std::wcstod(text.c_str(), nullptr);
    // "1e999" reads as infinity and gives the fallback, but a text without a number, such as
    // "abc", gives 0.
    return std::isfinite(value) ? value : fallback;
}

} // namespace

std::optional<WebMessage> ReadWebMessage(const std::wstring& json) {
    if (json.empty() || json.size() > MaxWebMessageLength)
        return std::nullopt;
    // The false turns off exceptions: malformed JSON comes back as a discarded value, tested next.
    const Json object = Json::parse(ToUtf8(json), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;

    WebMessage message;
    message.type = MemberText(object, "type");
    if (message.type.empty())
        return std::nullopt;
    // Left unset when there is no text, so a missing index differs from tile 0; a missing id
    // simply becomes 0.
    if (const std::wstring index = MemberText(object, "index"); !index.empty())
        message.index = ToInt(index);
    message.id = ToInt(MemberText(object, "id"));
    message.pitch = ToNumber(MemberText(object, "pitch"), 1.0);
    message.rate = ToNumber(MemberText(object, "rate"), 1.0);
    message.lang = MemberText(object, "lang");
    message.text = MemberText(object, "text");
    return message;
}
