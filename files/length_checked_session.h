#pragma once

#include "core/copy_session.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// A run's copy session that tells a copy refused for a name or path too long
// (ENAMETOOLONG, or a name refused so) by the numbers: NameTooLong or PathTooLong, with
// the length and the limit of the drive or the system (files/drives/name_limits.h).
// Forwards everything else to the session it wraps, on the run's thread. It keeps the
// target of each pending copy until the copy settles, as the results come back in that
// order; the look at the drive's limits is made only for a copy that failed so.
class LengthCheckedSession : public CopySession {
public:
    // hostPathOf gives a target's host path, where its drive has one.
    LengthCheckedSession(std::unique_ptr<CopySession> session,
                         std::function<std::optional<QByteArray>(const QString&)> hostPathOf);

    CopyResult Copy(const CopyRequest& request) override;
    QList<CopyResult> TakeSettled() override;
    QList<CopyResult> Finish() override;
    bool BackupMatches(const QString& source, const QString& target) override {
        return m_session->BackupMatches(source, target);
    }
    std::optional<bool> TellsCaseApart(const QString& folder) override {
        return m_session->TellsCaseApart(folder);
    }
    void ForgetFound() override { m_session->ForgetFound(); }
    void ReadingFrom(qsizetype entry) override { m_session->ReadingFrom(entry); }

private:
    // The result, told by the numbers where the target was too long.
    CopyResult checked(CopyResult result, const QString& target) const;
    QList<CopyResult> settled(QList<CopyResult> results);

    std::unique_ptr<CopySession> m_session;
    std::function<std::optional<QByteArray>(const QString&)> m_hostPathOf;
    std::deque<QString> m_pending; // the targets of the pending copies, in their order
};

} // namespace tarnwick
