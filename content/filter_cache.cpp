// The engine's compact form: its rules as they were read and the indexes built over them, so a
// start reads them back instead of reading the lists' text; checked field by field when read.
// The arrays' sizes come first, together, and every array starts on an eight-byte boundary of
// the form: a mapped file is read in place, and finding the arrays reads its first page alone.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "content/filter_engine.h"

namespace {

constexpr char kMagic[8] = {'Q', 'B', 'F', 'L', 'T', 'R', '0', '9'};
// The form's first array lies this far from its start: the magic and the checksum.
constexpr size_t kHeaderSize = 16;

template <class T> void Put(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}
// out is the form after its header, which is a multiple of eight long.
void Align(std::string& out) {
    out.append((8 - out.size() % 8) % 8, '\0');
}
template <class T> void PutTable(std::string& out, const FilterTable<T>& values) {
    if (!values.empty())
        out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    Align(out);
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
    const char* start; // of the form after its header: the arrays lie at multiples of eight
    bool inPlace;
    bool ok = true;
    std::vector<std::uint64_t> sizes; // of the arrays, in their order
    size_t next = 0;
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
    template <class T> void GetTable(FilterTable<T>& values) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
        const std::uint64_t count = next < sizes.size() ? sizes[next++] : ~std::uint64_t(0);
        if (!ok || count > bytes.size() / sizeof(T)) {
            ok = false;
            return;
        }
        const auto* first = reinterpret_cast<const T*>(bytes.data());
        if (inPlace && reinterpret_cast<std::uintptr_t>(first) % alignof(T) == 0) {
            values.View(first, count);
        } else {
            values.resize(count);
            if (count)
                std::memcpy(&values[0], bytes.data(), count * sizeof(T));
        }
        bytes.remove_prefix(count * sizeof(T));
        Skip();
    }
    // To the next array's start.
    void Skip() {
        const size_t used = static_cast<size_t>(bytes.data() - start);
        bytes.remove_prefix(std::min<size_t>((8 - used % 8) % 8, bytes.size()));
    }
};

} // namespace

std::string FilterEngine::Serialize() const {
    std::string out;
    Put(out, counts_);
    Align(out);
    ForEachTable(*this, [&](const auto& table) { Put(out, static_cast<std::uint64_t>(table.size())); });
    ForEachTable(*this, [&](const auto& table) { PutTable(out, table); });
    std::string framed(kMagic, sizeof(kMagic));
    Put(framed, Checksum(out));
    static_assert(sizeof(kMagic) + sizeof(std::uint64_t) == kHeaderSize);
    return framed + out;
}

bool FilterEngine::Deserialize(std::string_view bytes) {
    return Read(bytes, false, true);
}

bool FilterEngine::ReadInPlace(std::string_view bytes, std::shared_ptr<const void> backing,
                               bool checked) {
    if (!Read(bytes, true, checked))
        return false;
    backing_ = std::move(backing);
    return true;
}

bool FilterEngine::Read(std::string_view bytes, bool inPlace, bool checked) {
    *this = FilterEngine(suffixes_);
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    bytes.remove_prefix(sizeof(kMagic));
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.data(), sizeof(sum));
    bytes.remove_prefix(sizeof(sum));
    if (checked && Checksum(bytes) != sum)
        return false;
    Reader r{bytes, bytes.data(), inPlace};
    FilterEngine engine(suffixes_);
    engine.counts_ = r.Get<FilterCounts>();
    r.Skip();
    size_t tables = 0;
    ForEachTable(engine, [&](auto&) { ++tables; });
    for (size_t i = 0; i < tables; ++i)
        r.sizes.push_back(r.Get<std::uint64_t>());
    ForEachTable(engine, [&](auto& table) { r.GetTable(table); });
    if (!r.ok || !r.bytes.empty())
        return false;
    for (TokenIndex* index : {&engine.blocking_, &engine.important_, &engine.exceptions_,
                              &engine.pageExceptions_, &engine.hidingByDomain_,
                              &engine.hidingByEntity_}) {
        const size_t slots = index->keys.size();
        if (slots == 0 || (slots & (slots - 1)) != 0)
            return false;
        index->mask = slots - 1;
    }
    if (checked && !engine.Valid())
        return false;
    *this = std::move(engine);
    built_ = true;
    return true;
}

// Every id and offset inside what it points into, so that damaged bytes can only fail here.
bool FilterEngine::Valid() const {
    const TokenIndex* indexes[] = {&blocking_,      &important_,      &exceptions_,
                                   &pageExceptions_, &hidingByDomain_, &hidingByEntity_};
    for (const TokenIndex* index : indexes) {
        const size_t idLimit = index == &hidingByDomain_ || index == &hidingByEntity_
                                   ? hiding_.size()
                                   : rules_.size();
        const size_t slots = index->keys.size();
        if (index->starts.size() != slots + 1 || index->starts[0] != 0 ||
            index->starts[slots] != index->ids.size())
            return false;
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
    for (const auto* ids : {&genericHiding_, &negatedHiding_}) {
        for (std::uint32_t id : *ids) {
            if (id >= hiding_.size())
                return false;
        }
    }
    const size_t text = text_.size();
    for (const NetworkRule& rule : rules_) {
        if (rule.pattern > text || rule.patternSize > text - rule.pattern ||
            rule.domains > domains_.size() || rule.domainCount > domains_.size() - rule.domains)
            return false;
    }
    for (const DomainEntry& e : domains_) {
        if (e.text > text || e.size > text - e.text)
            return false;
    }
    for (const HidingRule& rule : hiding_) {
        if (rule.selector > text || rule.selectorSize > text - rule.selector ||
            rule.domains > domains_.size() || rule.domainCount > domains_.size() - rule.domains)
            return false;
    }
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
