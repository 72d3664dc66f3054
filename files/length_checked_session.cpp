/*
 * Wraps a copy session and rewrites results refused with ENAMETOOLONG into NameTooLong or
 * PathTooLong, with the numbers measured on the drive. Copy queues the target of each pending
 * copy, and settled pairs each later result with the oldest queued target. That only works if the
 * inner session settles copies in the order they were made.
 */
#include "files/length_checked_session.h"

#include "files/drives/name_limits.h"

#include <cerrno>

namespace tarnwick {

LengthCheckedSession::LengthCheckedSession(
    std::unique_ptr<CopySession> session,
    std::function<std::optional<QByteArray>(const QString&)> hostPathOf)
    : m_session(std::move(session))
    , m_hostPathOf(std::move(hostPathOf)) {}

CopyResult LengthCheckedSession::Copy(const CopyRequest& request) {
    const CopyResult result = m_session->Copy(request);
    // An immediate result is checked against its own target, and a pending one is checked later.
    if (result.pending)
        m_pending.push_back(request.target);
    return checked(result, request.target);
}

QList<CopyResult> LengthCheckedSession::TakeSettled() {
    return settled(m_session->TakeSettled());
}

QList<CopyResult> LengthCheckedSession::Finish() {
    QList<CopyResult> results = settled(m_session->Finish());
    // Finish settles every copy, so no queued target can be matched after it.
    m_pending.clear();
    return results;
}

QList<CopyResult> LengthCheckedSession::settled(QList<CopyResult> results) {
    for (CopyResult& result : results) {
        // Results beyond the queued targets pass through unchanged.
        if (m_pending.empty())
            break;
        result = checked(result, m_pending.front());
        m_pending.pop_front();
    }
    return results;
}

CopyResult LengthCheckedSession::checked(CopyResult result, const QString& target) const {
    const bool tooLong =
        result.systemError == ENAMETOOLONG &&
        (result.cause == CopyCause::SystemError || result.cause == CopyCause::NameRefused);
    if (!tooLong)
        return result;
    const std::optional<QByteArray> host = m_hostPathOf(target);
    // Without a host path or a measured breach, the result keeps its generic cause.
    if (!host)
        return result;
    const std::optional<LengthBreach> breach = lengthBreachOf(*host);
    if (!breach)
        return result;
    result.cause =
        breach->part == LengthBreach::Part::Name ? CopyCause::NameTooLong : CopyCause::PathTooLong;
    result.length = breach->length;
    result.limit = breach->limit;
    result.inCharacters = breach->inCharacters;
    return result;
}

} // namespace tarnwick
