/*
 * Keeps the two folders used last in two slots, each with its host folder opened O_PATH, beside
 * caches of host folders, case rules and entry kinds; find in the header tries the slots through
 * recent before taking one through hold. forget drops all but the umask and the use counter.
 */
#include "files/drives/found_folders.h"

#include "files/drives/file_modes.h"
#include "files/drives/folder_listing.h"

#include <algorithm>

#include <fcntl.h>

namespace tarnwick {

FoundFolders::Folder* FoundFolders::recent(QStringView text) {
    const auto found = std::find_if(m_recent.begin(), m_recent.end(),
                                    [&](const Folder& folder) { return folder.text == text; });
    return found != m_recent.end() ? &*found : nullptr;
}

// A slot is refilled with lastUse 0, which find then sets: with uses 7 and 9 the slot at 7 is
// taken.
FoundFolders::Folder* FoundFolders::hold(const QString& text, const QByteArray& host) {
    // The folder used longest ago makes room: never the other one of the same copy.
    Folder* room =
        &*std::min_element(m_recent.begin(), m_recent.end(),
                           [](const Folder& a, const Folder& b) { return a.lastUse < b.lastUse; });
    *room = {text, host, FileDescriptor(::open(host.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
             std::nullopt};
    return room;
}

std::optional<mode_t> FoundFolders::creationMaskOf(Folder& folder) {
    // The outer optional marks it reckoned; the inner one may stay none, and is kept so too.
    if (!folder.creationMask) {
        if (!m_umask)
            m_umask = processUmask();
        folder.creationMask = creationMask(folder.host, folder.held.get(), *m_umask);
    }
    return *folder.creationMask;
}

const QHash<QByteArray, unsigned char>* FoundFolders::entryKinds(const QByteArray& host) {
    auto known = m_entryKinds.find(host);
    if (known == m_entryKinds.end()) {
        QHash<QByteArray, unsigned char> kinds;
        const bool read = forEachEntry(host, [&](DIR*, const dirent& entry) {
            kinds.insert(QByteArray(entry.d_name), entry.d_type);
        });
        // An unreadable folder is stored as none, so it is not read again before forget.
        known = m_entryKinds.insert(host, read ? std::optional(std::move(kinds)) : std::nullopt);
    }
    return known->has_value() ? &**known : nullptr;
}

void FoundFolders::forget() {
    m_hosts.clear();
    m_recent = {};
    m_caseRules.clear();
    m_entryKinds.clear();
}

} // namespace tarnwick
