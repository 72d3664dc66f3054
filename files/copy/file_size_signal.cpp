/*
 * Sets SIGXFSZ to be ignored, but only while it still has its default action, so any handler
 * installed earlier stays.
 */
#include "files/copy/file_size_signal.h"

#include <csignal>

namespace tarnwick {

void ignoreFileSizeSignal() {
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace tarnwick
