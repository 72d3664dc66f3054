#pragma once

#include "core/job_notice.h"

#include <QString>

#include <chrono>

namespace tarnwick {

// How long a notification may take to be taken by the desktop: a scheduled run has nobody
// to wait for, and a session with no notification service must not hold it.
inline constexpr std::chrono::milliseconds NotificationTimeout{3000};

// Shows a notice as one desktop notification (org.freedesktop.Notifications.Notify on the
// session bus), from "Tarnwick" with its icon. Empty when the notification service took
// it, else why not: no session bus, no service that answered within the timeout, or its
// error. Blocks the calling thread for at most the timeout.
QString showDesktopNotification(const JobNotice& notice,
                                std::chrono::milliseconds timeout = NotificationTimeout);

} // namespace tarnwick
