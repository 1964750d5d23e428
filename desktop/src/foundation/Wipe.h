#pragma once

#include <string.h>

#include <cstddef>

namespace Quillfen {

// Overwrites a buffer that held a secret (a password, a token, a keyring item)
// before it is freed, so that the text does not linger in released memory.
// explicit_bzero, unlike a plain fill, is never dropped as a dead store.
template <typename Bytes>
void Wipe(Bytes& bytes)
{
    const auto count = bytes.size();
    if (count > 0)
        ::explicit_bzero(bytes.data(), std::size_t(count) * sizeof(*bytes.data()));
}

}
