// Readable failure messages for the stores' records.
#pragma once

#include <ostream>

#include "store/data_folder.h"
#include "store/records.h"
#include "store/saved_scripts.h"

// GoogleTest finds this overload by argument-dependent lookup when a comparison fails.
inline void PrintTo(const RecordEntry& e, std::ostream* out) {
    *out << "{" << ToUtf8(e.name) << " | " << ToUtf8(e.url) << "}";
}

// ToUtf8 is needed because the stream is narrow.
inline void PrintTo(const SavedScript& s, std::ostream* out) {
    *out << "{" << ToUtf8(s.name) << " | " << ToUtf8(s.code) << "}";
}
