#pragma once

#include <QUrl>

#include <functional>

namespace Quillfen::Entra {

// Opens a web address for the user. The program's own opens the system browser;
// tests put in their own, which follows the address itself.
using BrowserLauncher = std::function<void(const QUrl&)>;

// Runs the desktop's launcher "xdg-open" with the address as its one argument, as a
// process of its own and without a shell. Raises AuthenticationFailedError when it
// cannot be started.
void OpenInSystemBrowser(const QUrl& address);

}
