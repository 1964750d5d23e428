#pragma once

namespace Quillfen::Core::Identity {

// How the account gets its tokens. Any value other than AzureCli counts as the
// browser.
enum class SignInMode {
    Browser = 0,
    AzureCli = 1,
};

}
