// What the files that make up the Page share and nothing outside them needs.
#pragma once

#include "page/page.h"

namespace rt {

// What the host's calls on a closed page answer.
inline const HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

} // namespace rt
