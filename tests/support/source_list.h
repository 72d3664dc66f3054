#pragma once

#include "core/copy_session.h"

#include <QStringList>

namespace tarnwick {

// The sources of a run that a test starts by hand: none, unless it fills them.
struct SourceList : RunSources {
    QStringList paths;

    qsizetype count() const override { return paths.size(); }
    QString sourceOf(qsizetype entry) const override { return paths.at(entry); }
};

} // namespace tarnwick
