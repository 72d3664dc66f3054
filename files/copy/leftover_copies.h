#pragma once

#include <QByteArray>
#include <QSet>

namespace tarnwick {

// The prefix of the temporary name that a copy takes beside its target before it renames
// it over the target, or that a copy has on a drive without nameless files: a leftover
// one (the program was killed, the power cut) can be recognised.
inline constexpr char TemporaryCopyPrefix[] = ".tarnwick-copy-";

// Removes the temporary files in a host folder that copies left behind when their program
// was killed: regular files whose names begin with the prefix and that no running copy
// holds (a copy keeps its temporary file locked). Nothing else is touched. Returns how
// many were removed.
int removeLeftoverCopies(const QByteArray& folder);

// The host folders of a run whose leftovers are removed, or that the run made itself
// (nothing can be left there): each is swept once a run, by its first copy.
class SweptFolders {
public:
    // Whether the folder was swept in this run already; the first call for a folder says
    // no, and takes it as swept from then on.
    bool takeAsSwept(const QByteArray& folder) {
        const qsizetype before = m_swept.size();
        m_swept.insert(folder);
        return m_swept.size() == before;
    }
    void noteMade(const QByteArray& folder) { m_swept.insert(folder); }

private:
    QSet<QByteArray> m_swept;
};

} // namespace tarnwick
