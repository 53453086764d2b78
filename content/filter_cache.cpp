// The engine's compact form: its rules as they were read and the indexes built over them, so a
// start reads them back instead of reading the lists' text; checked field by field when read.
#include <cstring>
#include <type_traits>

#include "content/filter_engine.h"

namespace {

constexpr char kMagic[8] = {'Q', 'B', 'F', 'L', 'T', 'R', '0', '7'};

template <class T> void Put(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}
template <class T> void PutVector(std::string& out, const std::vector<T>& values) {
    Put(out, static_cast<std::uint64_t>(values.size()));
    if (!values.empty())
        out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// A damaged file must never pass for a good one: a sum over the bytes, eight at a time so that
// it costs little beside reading them.
std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t sum = 14695981039346656037ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        sum = (sum ^ word) * 1099511628211ull;
        sum ^= sum >> 29;
    }
    for (; i < bytes.size(); ++i)
        sum = (sum ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return sum;
}

struct Reader {
    std::string_view bytes;
    bool ok = true;
    template <class T> T Get() {
        T value{};
        if (bytes.size() < sizeof(T)) {
            ok = false;
            return value;
        }
        std::memcpy(&value, bytes.data(), sizeof(T));
        bytes.remove_prefix(sizeof(T));
        return value;
    }
    template <class T> void GetVector(std::vector<T>& values) {
        const auto count = Get<std::uint64_t>();
        if (!ok || count > bytes.size() / sizeof(T)) {
            ok = false;
            return;
        }
        values.resize(count);
        if (count)
            std::memcpy(values.data(), bytes.data(), count * sizeof(T));
        bytes.remove_prefix(count * sizeof(T));
    }
};

} // namespace

std::string FilterEngine::Serialize() const {
    std::string out;
    Put(out, counts_);
    Put(out, static_cast<std::uint64_t>(text_.size()));
    out += text_;
    PutVector(out, rules_);
    PutVector(out, domains_);
    PutVector(out, hiding_);
    for (const TokenIndex* index : {&blocking_, &important_, &exceptions_, &pageExceptions_,
                                    &hidingByDomain_, &hidingByEntity_}) {
        PutVector(out, index->keys);
        PutVector(out, index->starts);
        PutVector(out, index->ids);
        PutVector(out, index->untokened);
    }
    PutVector(out, genericHiding_);
    PutVector(out, negatedHiding_);
    Put(out, static_cast<std::uint64_t>(genericSheet_.size()));
    out += genericSheet_;
    std::string framed(kMagic, sizeof(kMagic));
    Put(framed, Checksum(out));
    return framed + out;
}

bool FilterEngine::Deserialize(std::string_view bytes) {
    *this = FilterEngine(suffixes_);
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    bytes.remove_prefix(sizeof(kMagic));
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof(sum))
        return false;
    std::memcpy(&sum, bytes.data(), sizeof(sum));
    bytes.remove_prefix(sizeof(sum));
    if (Checksum(bytes) != sum)
        return false;
    Reader r{bytes};
    FilterEngine engine(suffixes_);
    engine.counts_ = r.Get<FilterCounts>();
    const auto textSize = r.Get<std::uint64_t>();
    if (!r.ok || textSize > r.bytes.size())
        return false;
    engine.text_.assign(r.bytes.substr(0, textSize));
    r.bytes.remove_prefix(textSize);
    r.GetVector(engine.rules_);
    r.GetVector(engine.domains_);
    r.GetVector(engine.hiding_);
    // The request indexes hold network rules, the last two hiding rules.
    TokenIndex* indexes[] = {&engine.blocking_,       &engine.important_,
                             &engine.exceptions_,     &engine.pageExceptions_,
                             &engine.hidingByDomain_, &engine.hidingByEntity_};
    for (TokenIndex* index : indexes) {
        const size_t idLimit =
            index == &engine.hidingByDomain_ || index == &engine.hidingByEntity_
                ? engine.hiding_.size()
                : engine.rules_.size();
        r.GetVector(index->keys);
        r.GetVector(index->starts);
        r.GetVector(index->ids);
        r.GetVector(index->untokened);
        const size_t slots = index->keys.size();
        if (!r.ok || slots == 0 || (slots & (slots - 1)) != 0 ||
            index->starts.size() != slots + 1 || index->starts[0] != 0 ||
            index->starts[slots] != index->ids.size())
            return false;
        index->mask = slots - 1;
        bool free = false;
        for (size_t i = 0; i < slots; ++i) {
            free = free || index->keys[i] == 0;
            if (index->starts[i] > index->starts[i + 1])
                return false;
        }
        // A table without a free slot would make a lookup run forever.
        if (!free)
            return false;
        for (const auto* ids : {&index->ids, &index->untokened}) {
            for (std::uint32_t id : *ids) {
                if (id >= idLimit)
                    return false;
            }
        }
    }
    r.GetVector(engine.genericHiding_);
    r.GetVector(engine.negatedHiding_);
    const auto sheetSize = r.Get<std::uint64_t>();
    if (!r.ok || sheetSize > r.bytes.size())
        return false;
    engine.genericSheet_.assign(r.bytes.substr(0, sheetSize));
    r.bytes.remove_prefix(sheetSize);
    if (!r.ok || !r.bytes.empty())
        return false;
    for (const auto* ids : {&engine.genericHiding_, &engine.negatedHiding_}) {
        for (std::uint32_t id : *ids) {
            if (id >= engine.hiding_.size())
                return false;
        }
    }
    // Every offset must stay inside the text, so that damaged bytes can only fail here.
    const size_t text = engine.text_.size();
    for (const NetworkRule& rule : engine.rules_) {
        if (rule.pattern > text || rule.patternSize > text - rule.pattern ||
            rule.domains > engine.domains_.size() ||
            rule.domainCount > engine.domains_.size() - rule.domains)
            return false;
    }
    for (const DomainEntry& e : engine.domains_) {
        if (e.text > text || e.size > text - e.text)
            return false;
    }
    for (const HidingRule& rule : engine.hiding_) {
        if (rule.selector > text || rule.selectorSize > text - rule.selector ||
            rule.domains > engine.domains_.size() ||
            rule.domainCount > engine.domains_.size() - rule.domains)
            return false;
    }
    *this = std::move(engine);
    built_ = true;
    return true;
}

size_t FilterEngine::MemoryBytes() const {
    auto indexBytes = [](const TokenIndex& index) {
        return (index.keys.capacity() + index.starts.capacity() +
                index.ids.capacity() + index.untokened.capacity()) *
               sizeof(std::uint32_t);
    };
    size_t bytes = text_.capacity() + rules_.capacity() * sizeof(NetworkRule) +
                   domains_.capacity() * sizeof(DomainEntry) +
                   hiding_.capacity() * sizeof(HidingRule) + genericSheet_.capacity() +
                   (genericHiding_.capacity() + negatedHiding_.capacity()) * sizeof(std::uint32_t);
    for (const TokenIndex* index : {&blocking_, &important_, &exceptions_, &pageExceptions_,
                                    &hidingByDomain_, &hidingByEntity_})
        bytes += indexBytes(*index);
    return bytes;
}
