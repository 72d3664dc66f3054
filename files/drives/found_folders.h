#pragma once

#include "files/drives/file_descriptor.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

#include <sys/types.h>

namespace tarnwick {

// The folders that a run (or an adding of many files) has found, by their folder texts,
// so that each is looked up once: the host folder of each, and the two used last held
// open. A run copies from one folder to another, file after file: those two are compared
// before any text is made or hashed, and held open, so that the kernel need not walk their
// paths for every file.
class FoundFolders {
public:
    struct Folder {
        QString text;
        QByteArray host;
        FileDescriptor held;
        // Reckoned the first time a copy is written into the folder.
        std::optional<std::optional<mode_t>> creationMask;
        quint64 lastUse = 0;
    };

    // The folder of the folder text; resolve(text) gives the host folder of one not found
    // yet, or none where it does not exist.
    template <typename Resolve> Folder* find(QStringView text, Resolve resolve) {
        Folder* found = recent(text);
        if (!found) {
            const QString key = text.toString();
            auto known = m_hosts.constFind(key);
            if (known == m_hosts.cend()) {
                std::optional<QByteArray> host = resolve(key);
                if (!host)
                    return nullptr;
                known = m_hosts.insert(key, *host);
            }
            found = hold(key, *known);
        }
        found->lastUse = ++m_uses;
        return found;
    }

    // The host folder of the folder text, as find gives it, but without holding it open or
    // counting it as used: for a look ahead of the run, which must not push the folders the
    // run copies from and to out of those held.
    template <typename Resolve>
    std::optional<QByteArray> hostOf(QStringView text, Resolve resolve) {
        if (const Folder* found = recent(text))
            return found->host;
        const QString key = text.toString();
        auto known = m_hosts.constFind(key);
        if (known == m_hosts.cend()) {
            std::optional<QByteArray> host = resolve(key);
            if (!host)
                return std::nullopt;
            known = m_hosts.insert(key, *host);
        }
        return *known;
    }

    // What the folder takes from the permission bits of a new file (see creationMask).
    std::optional<mode_t> creationMaskOf(Folder& folder);

    // Whether a host folder was seen to tell names apart by case (a name was found there and
    // the same name in the other case was not) or to take them for one; none while not
    // seen. A backup in a folder that tells them apart need not be looked for under another
    // spelling again (on a network volume each look waits for the server).
    std::optional<bool> tellsCaseApart(const QByteArray& host) const {
        const auto known = m_caseRules.constFind(host);
        return known == m_caseRules.cend() ? std::nullopt : std::optional<bool>(*known);
    }
    void noteCaseRule(const QByteArray& host, bool tellsApart) {
        m_caseRules.insert(host, tellsApart);
    }

    // The kinds of the entries of a host folder (their d_type by host name), read once while
    // the folders are taken as found: adding thousands of files from a few folders then reads
    // each folder once instead of looking at each file. None where it cannot be read.
    const QHash<QByteArray, unsigned char>* entryKinds(const QByteArray& host);

    // Forgets every folder found: something may have changed since.
    void forget();

private:
    Folder* recent(QStringView text);
    Folder* hold(const QString& text, const QByteArray& host);

    QHash<QString, QByteArray> m_hosts; // folder text -> host folder
    std::array<Folder, 2> m_recent;
    QHash<QByteArray, bool> m_caseRules;
    QHash<QByteArray, std::optional<QHash<QByteArray, unsigned char>>> m_entryKinds;
    quint64 m_uses = 0;
    // The process's umask, read once: only this program could change it, and it never does.
    std::optional<std::optional<mode_t>> m_umask;
};

} // namespace tarnwick
