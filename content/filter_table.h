// An array the filter engine reads its rules and indexes from: its own while it is built or
// when a compact form is copied in, or a run of a compact form's bytes read where they lie (a
// mapped file), so that only the pages a decision looks at are ever brought into memory.
#pragma once

#include <cstddef>
#include <vector>

template <class T> class FilterTable {
public:
    const T* data() const { return outside_ ? outside_ : own_.data(); }
    size_t size() const { return outside_ ? outsideSize_ : own_.size(); }
    bool empty() const { return size() == 0; }
    const T& operator[](size_t i) const { return data()[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    // Bytes of the engine's own memory, or of the bytes read in place.
    size_t capacity() const { return outside_ ? outsideSize_ : own_.capacity(); }

    // Building: the table's own array, taken over from the bytes it read when there were any.
    T& operator[](size_t i) { return Own()[i]; }
    void push_back(const T& value) { Own().push_back(value); }
    void clear() { Own().clear(); }
    void assign(size_t count, const T& value) { Own().assign(count, value); }
    template <class It> void assign(It first, It last) { Own().assign(first, last); }
    void append(const T* values, size_t count) {
        std::vector<T>& own = Own();
        own.insert(own.end(), values, values + count);
    }
    void resize(size_t count) { Own().resize(count); }
    void shrink_to_fit() { Own().shrink_to_fit(); }

    // Reads count values at values where they lie; they must outlive the table.
    void View(const T* values, size_t count) {
        own_ = {};
        outside_ = values;
        outsideSize_ = count;
    }

private:
    std::vector<T>& Own() {
        if (outside_) {
            own_.assign(outside_, outside_ + outsideSize_);
            outside_ = nullptr;
            outsideSize_ = 0;
        }
        return own_;
    }

    std::vector<T> own_;
    const T* outside_ = nullptr;
    size_t outsideSize_ = 0;
};
