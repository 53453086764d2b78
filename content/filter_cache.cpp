// The engine's compact form: its rules as they were read, which Build() indexes again. Cheaper
// by far than reading the lists' text, and checked field by field when read back.
#include <cstring>
#include <type_traits>

#include "content/filter_engine.h"

namespace {

constexpr char kMagic[8] = {'Q', 'B', 'F', 'L', 'T', 'R', '0', '3'};

template <class T> void Put(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}
template <class T> void PutVector(std::string& out, const std::vector<T>& values) {
    Put(out, static_cast<std::uint64_t>(values.size()));
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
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
        std::memcpy(values.data(), bytes.data(), count * sizeof(T));
        bytes.remove_prefix(count * sizeof(T));
    }
};

} // namespace

std::string FilterEngine::Serialize() const {
    std::string out(kMagic, sizeof(kMagic));
    Put(out, counts_);
    Put(out, static_cast<std::uint64_t>(text_.size()));
    out += text_;
    PutVector(out, rules_);
    PutVector(out, domains_);
    PutVector(out, hiding_);
    return out;
}

bool FilterEngine::Deserialize(std::string_view bytes) {
    *this = FilterEngine(suffixes_);
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    Reader r{bytes.substr(sizeof(kMagic))};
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
    if (!r.ok || !r.bytes.empty())
        return false;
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
    Build();
    return true;
}

size_t FilterEngine::MemoryBytes() const {
    auto indexBytes = [](const TokenIndex& index) {
        return (index.keys.capacity() + index.begins.capacity() + index.ends.capacity() +
                index.ids.capacity() + index.untokened.capacity()) *
               sizeof(std::uint32_t);
    };
    size_t bytes = text_.capacity() + rules_.capacity() * sizeof(NetworkRule) +
                   domains_.capacity() * sizeof(DomainEntry) +
                   hiding_.capacity() * sizeof(HidingRule) + genericSheet_.capacity() +
                   (genericHiding_.capacity() + negatedHiding_.capacity()) * sizeof(std::uint32_t);
    bytes += indexBytes(blocking_) + indexBytes(important_) + indexBytes(exceptions_) +
             indexBytes(pageExceptions_);
    for (const auto* map : {&hidingByDomain_, &hidingByEntity_}) {
        // A node per key (key, vector, links) and its ids.
        for (const auto& [key, ids] : *map)
            bytes += 64 + ids.capacity() * sizeof(std::uint32_t);
        bytes += map->bucket_count() * sizeof(void*);
    }
    return bytes;
}
