// Randomized runs over randomized drives: whatever the selection (browsed or dropped, with
// "..", ".", doubled backslashes, case variants), the pivots and the options, a run changes
// nothing outside the backup pivot but the folders that lead to it, removes nothing, and
// what it writes below the pivot are copies of files that existed before. Each row is a
// seed; a failing row names the seed that repeats it.

#include "tests/support/core_stack.h"

#include <QRandomGenerator>

#include <algorithm>

#include <sys/stat.h>

using namespace tarnwick;

namespace {

const QStringList Names = {"Work", "work", "Docs", "DOCS", "\u00E9t\u00E9", "\u00C9T\u00C9", "a b",
                           "x",    "Bak",  "sub",  "Sub",  ".hidden",       "z.old"};
const QStringList Extensions = {"", ".txt", ".TXT", ".bck", ".doc.bck", ".bkp"};
const QStringList BackupExtensions = {".bck", ".bkp", ".bcp", ""};

QString pick(QRandomGenerator& random, const QStringList& list) {
    return list.at(random.bounded(int(list.size())));
}

bool chance(QRandomGenerator& random, int percent) {
    return random.bounded(100) < percent;
}

// The path text of a host folder or file given relative to the temporary directory:
// "c/Work/a.txt" is c:\Work\a.txt, "d" is d:.
QString pathText(const QString& relative) {
    QString text = relative.left(1) + u':';
    if (relative.size() > 1)
        text += u'\\' + relative.mid(2);
    return text.replace(u'/', u'\\');
}

// The drives and what the test knows of them.
struct World {
    QStringList folders; // relative paths, the drive folders "c", "d", "e" included
    QStringList files;
};

// Whether folder holds no entry but name itself that matches name ignoring case.
bool onlyMatch(const QString& folder, const QString& name) {
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

class Containment {
public:
    explicit Containment(quint32 seed)
        : random(seed) {}

    void grow(const QString& folder, int depth) {
        const int files = random.bounded(6);
        for (int i = 0; i < files; ++i) {
            const QString path = folder + u'/' + pick(random, Names) + pick(random, Extensions);
            if (QFileInfo(f.path(path)).exists() || QFileInfo(f.path(path)).isSymLink())
                continue;
            if (chance(random, 10) && !world.files.isEmpty()) {
                // A link to a file elsewhere, which a copy must replace, never write through.
                QVERIFY(QFile::link(f.path(pick(random, world.files)), f.path(path)));
                continue;
            }
            QByteArray bytes(random.bounded(chance(random, 5) ? 70000 : 64), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.bounded(256));
            f.writeFile(path, bytes);
            if (chance(random, 12))
                QCOMPARE(::chmod(QFile::encodeName(f.path(path)).constData(), 0444), 0);
            world.files.append(path);
        }
        const int folders = depth >= 3 ? 0 : random.bounded(4);
        for (int i = 0; i < folders; ++i) {
            const QString path = folder + u'/' + pick(random, Names);
            if (QFileInfo(f.path(path)).exists() || QFileInfo(f.path(path)).isSymLink())
                continue;
            QVERIFY(QDir().mkpath(f.path(path)));
            world.folders.append(path);
            grow(path, depth + 1);
        }
    }

    // A backup pivot text and the folder (relative path) it names.
    std::pair<QString, QString> backupPivot() {
        const QString folder = pick(random, world.folders);
        switch (random.bounded(5)) {
        case 0:
            return {pathText(folder), folder};
        case 1: {
            // The same folder in other case, where no other name could be meant.
            const QStringList names = folder.split(u'/');
            for (qsizetype i = 1; i < names.size(); ++i)
                if (!onlyMatch(f.path(names.mid(0, i).join(u'/')), names.at(i)))
                    return {pathText(folder), folder};
            return {pathText(folder).toUpper(), folder};
        }
        case 2: {
            QString made = folder;
            for (int level = random.bounded(1, 3); level > 0; --level) {
                const QString name = QStringLiteral("New%1").arg(random.bounded(3));
                if (!onlyMatch(f.path(made), name) || QFileInfo::exists(f.path(made + u'/' + name)))
                    break;
                made += u'/' + name;
            }
            return {pathText(made), made};
        }
        case 3:
            return {QStringLiteral("n:\\Bak"), QStringLiteral("not-ready/Bak")};
        default:
            return {folder.left(1) + QStringLiteral(":\\"), folder.left(1)};
        }
    }

    // A dropped path text for a file or folder, spoilt in one of the ways that drops and
    // typing spoil them.
    QString droppedPath(const QString& target) {
        QString text = pathText(target);
        switch (random.bounded(10)) {
        case 0:
            return text.insert(2, u'\\');
        case 1: {
            const qsizetype at = text.indexOf(u'\\', 3);
            return at < 0 ? text : text.insert(at, u'\\');
        }
        case 2: {
            const qsizetype at = text.indexOf(u'\\', 3);
            return at < 0 ? text.insert(2, QStringLiteral("\\..\\.."))
                          : text.insert(at, QStringLiteral("\\..\\") + text.mid(3, at - 3));
        }
        case 3:
            return text.insert(2, QStringLiteral("\\x\\..\\..\\..")); // above the drive
        case 4: {
            const qsizetype at = text.lastIndexOf(u'\\');
            return text.insert(at, QStringLiteral("\\."));
        }
        case 5:
            return chance(random, 50) ? text.toUpper() : text.toLower();
        case 6: {
            const qsizetype at = text.lastIndexOf(u'\\');
            return text.insert(at + 1, QStringLiteral("sub/../"));
        }
        case 7:
            return text + u'\\';
        case 8:
            return text + QStringLiteral(".missing");
        default:
            return text;
        }
    }

    // Whether a file or folder lies below a folder.
    static bool below(const QString& path, const QString& folder) {
        return path.startsWith(folder + u'/');
    }

    // Picks a source pivot folder that holds files, where the world has one.
    QString sourceFolder() {
        QString folder = pick(random, world.folders);
        for (int tries = 0; tries < 8; ++tries) {
            if (std::any_of(world.files.cbegin(), world.files.cend(),
                            [&](const QString& file) { return below(file, folder); }))
                break;
            folder = pick(random, world.folders);
        }
        return folder;
    }

    // Adds entries, most of them below the source pivot folder: some browsed, the others
    // dropped; a few dropped ones name folders.
    void select(const QString& sourceFolder) {
        QStringList inside;
        for (const QString& file : std::as_const(world.files))
            if (below(file, sourceFolder))
                inside.append(file);
        const int entries = random.bounded(5, 30);
        FileDrop drop{true, {}};
        for (int i = 0; i < entries; ++i) {
            const QString file = !inside.isEmpty() && chance(random, 75)
                                     ? pick(random, inside)
                                     : pick(random, world.files);
            if (chance(random, 30)) {
                const QString folder = file.left(file.lastIndexOf(u'/'));
                const QString shown =
                    folder.size() == 1 ? folder + QStringLiteral(":\\") : pathText(folder);
                f.core.AddBrowsedFiles(shown, {{file.mid(file.lastIndexOf(u'/') + 1), true}});
            } else if (chance(random, 8) && world.folders.size() > 3) {
                drop.paths.append(droppedPath(pick(random, world.folders.mid(3))));
            } else {
                drop.paths.append(droppedPath(file));
            }
        }
        f.core.AddDroppedFiles(drop);
    }

    // The changes of a run that leave the backup pivot, or that no copy makes.
    QStringList violations(const TreeSnapshot& before, const TreeSnapshot& after,
                           const QByteArray& pivot) const {
        QSet<QByteArray> contents;
        for (const EntryState& entry : before)
            if (S_ISREG(entry.mode))
                contents.insert(entry.content);
        const bool pivotMade = !before.contains(pivot);
        QByteArrayList paths = before.keys() + after.keys();
        std::sort(paths.begin(), paths.end());
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        QStringList found;
        for (const QByteArray& path : std::as_const(paths)) {
            const auto was = before.constFind(path);
            const auto now = after.constFind(path);
            if (was != before.cend() && now != after.cend() && *was == *now)
                continue;
            const QString name = QFile::decodeName(path);
            if (now == after.cend()) {
                found.append(QStringLiteral("removed ") + name);
            } else if (path == pivot || path.startsWith(pivot + '/')) {
                if (S_ISLNK(now->mode))
                    found.append(QStringLiteral("link made ") + name);
                else if (S_ISREG(now->mode) && !contents.contains(now->content))
                    found.append(QStringLiteral("bytes of no file before in ") + name);
            } else if (pivotMade && pivot.startsWith(path + '/') && now->isFolder() &&
                       (was != before.cend() ? was->isFolder() : path.contains('/'))) {
                continue; // a folder on the way to a new backup pivot (but a drive's own)
            } else {
                found.append(QStringLiteral("outside the backup pivot: ") + name);
            }
        }
        return found;
    }

    void runAndCheck(const QByteArray& pivot) {
        f.core.ChooseExtension(pick(random, BackupExtensions));
        f.core.SetOverwriteFiles(OverwriteChoice(random.bounded(3)));
        const TreeSnapshot before = f.snapshot();
        f.core.RunBackup(f.progress);
        const TreeSnapshot after = f.snapshot();
        QCOMPARE(violations(before, after, pivot).join(u'\n'), QString());
        QCOMPARE(leftoverCopies(after), QStringList());
        const QByteArray root = QFile::encodeName(f.path()) + '/';
        for (const QString& target : f.core.state().DList) {
            const std::optional<QByteArray> host = f.files.HostPath(target);
            QVERIFY2(host && host->startsWith(root + pivot + '/'), qPrintable(target));
        }
    }

    CoreStack f;
    QRandomGenerator random;
    World world{{"c", "d", "e"}, {}};
};

} // namespace

class TestContainment : public QObject {
    Q_OBJECT

private slots:
    void randomRunsStayBelowTheBackupPivot_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 60; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomRunsStayBelowTheBackupPivot() {
        QFETCH(quint32, seed);
        Containment c(seed);
        for (const char* drive : {"c", "d", "e"})
            c.grow(QLatin1String(drive), 0);
        QVERIFY(!c.world.files.isEmpty());

        const QString sourceFolder = c.sourceFolder();
        const QString sourcePivot = pathText(sourceFolder);
        c.f.core.SetSourcePivot(chance(c.random, 20) ? sourcePivot.toUpper() : sourcePivot);
        const auto [backupText, backupFolder] = c.backupPivot();
        c.f.core.SetBackupPivot(backupText);
        c.select(sourceFolder);
        c.runAndCheck(backupFolder.toUtf8());

        // Again, over what the first run left, with new options and more entries.
        c.select(sourceFolder);
        c.runAndCheck(backupFolder.toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestContainment)
#include "test_containment.moc"
