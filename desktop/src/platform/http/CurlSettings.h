#pragma once

#include <QByteArray>

namespace Quillfen::Http::Detail {

// Initialises libcurl once per process; safe from any thread.
void EnsureCurlReady();

// The test-only certificate authority file; empty when none.
void SetExtraCaFile(const QByteArray& path);
QByteArray ExtraCaFile();

// The hosts never reached through a proxy: the environment's own list plus the
// loopback names, so that a proxy set for the outside world never sees local traffic.
QByteArray NoProxyList();

}
