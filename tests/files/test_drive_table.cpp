/*
 * Tests the table that maps drive letters to host folders. It covers building the default table
 * from a home folder, mount-table text and a user name or volume roots; parsing a table from text
 * and from TARNWICK_DRIVES; following mounts as they change; telling whether a drive's folder is
 * ready; and turning a host path into drive path text. Most checks flatten a table with describe
 * and compare the lines, so the table's order is checked along with its contents. ScopedVariable
 * sets HOME and TARNWICK_DRIVES only around the calls that read them.
 */
#include "files/drives/drive_table.h"
#include "tests/support/plain_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// "c=/home/ann" for each drive, in the table's order.
QStringList describe(const DriveTable& table) {
    QStringList lines;
    // The lines follow drives() as the table keeps them, so a test that compares lists also checks
    // the sorting.
    for (const Drive& drive : table.drives())
        lines << drive.letter + QStringLiteral("=") + drive.hostFolder;
    return lines;
}

// Sets or unsets an environment variable for the lifetime of one test.
class ScopedVariable {
public:
    // Remembers both whether the variable was set and its value, so an unset variable and one set
    // to empty are each put back as they were.
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    // Two objects for the same name must end in the reverse order of their making, or an older
    // value is lost; the block scopes below give that order.
    ~ScopedVariable() { set(m_old); }

private:
    // Unsetting differs from setting to empty: the environment rows show an empty TARNWICK_DRIVES
    // warns, while an unset one does not.
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    // Kept as given, not copied, so it must outlive the object; every use here passes a string
    // literal.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

// Each row of the data functions is one case; the slots with _data feed the slot of the same name
// without it.
class TestDriveTable : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a home folder, mount text in /proc/mounts form (device, mount point, type,
    // options, two numbers), a user name and the drive lines expected. Every row expects c for
    // home and z for the root.
    void defaultTableFromMounts_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QByteArray>("mounts");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("expected");

        // Neither line gives a drive: the root is z already, and /proc is not a place volumes are
        // taken from.
        const QByteArray system = "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n";
        QTest::newRow("no volumes")
            << "/home/ann" << system << "ann" << QStringList{"c=/home/ann", "z=/"};
        QTest::newRow("home with closing slash")
            << "/home/ann/" << system << "ann" << QStringList{"c=/home/ann", "z=/"};
        // Volumes take letters from d in byte order of their mount points: /media/ann/Alpha <
        // /media/ann/USB < /mnt/backup < /run/media/ann/Cam gives d, e, f, g.
        QTest::newRow("volumes in path order")
            << "/home/ann"
            << system + "/dev/sdb1 /mnt/backup ext4 rw 0 0\n"
                        "/dev/sdc1 /run/media/ann/Cam vfat rw 0 0\n"
                        "/dev/sdd1 /media/ann/USB vfat rw 0 0\n"
                        "/dev/sde1 /media/ann/Alpha vfat rw 0 0\n"
            << "ann" << QStringList{"c=/home/ann",   "d=/media/ann/Alpha",   "e=/media/ann/USB",
                                    "f=/mnt/backup", "g=/run/media/ann/Cam", "z=/"};
        // The mount table escapes a blank as \040, a tab as \011 and a backslash as \134; these
        // must be decoded before the folder is stored.
        QTest::newRow("octal escapes")
            << "/home/ann"
            << QByteArray("/dev/sdb1 /media/ann/My\\040Disk vfat rw 0 0\n"
                          "/dev/sdc1 /mnt/tab\\011and\\134slash ext4 rw 0 0\n")
            << "ann"
            << QStringList{"c=/home/ann", "d=/media/ann/My Disk", "e=/mnt/tab\tand\\slash", "z=/"};
        // None of these becomes a drive. Every point taken in these rows lies exactly one level
        // below /mnt, /media/ann or /run/media/ann; these are another user's, a name that only
        // begins like ann, the roots themselves, deeper points and a /mnt that is not at the top.
        QTest::newRow("other users and near misses")
            << "/home/ann"
            << QByteArray("a /media/bob/USB vfat rw 0 0\n"
                          "b /media/annie/USB vfat rw 0 0\n"
                          "c /mntx ext4 rw 0 0\n"
                          "d /mnt ext4 rw 0 0\n"
                          "e /run/media/ann ext4 rw 0 0\n"
                          "f /srv/mnt/x ext4 rw 0 0\n"
                          "g /mnt/sandbox/tools/x ext4 rw 0 0\n"
                          "h /media/ann/USB/inner vfat rw 0 0\n")
            << "ann" << QStringList{"c=/home/ann", "z=/"};
        // A point mounted twice gives one drive, not two.
        QTest::newRow("mounted twice")
            << "/home/ann" << QByteArray("a /mnt/x ext4 rw 0 0\nb /mnt/x ext4 rw 0 0\n") << "ann"
            << QStringList{"c=/home/ann", "d=/mnt/x", "z=/"};
        // The undecodable entry is dropped without spending a letter, so the next one still gets
        // d.
        QTest::newRow("mount point not UTF-8")
            << "/home/ann" << QByteArray("a /mnt/bad\\377 ext4 rw 0 0\nb /mnt/ok ext4 rw 0 0\n")
            << "ann" << QStringList{"c=/home/ann", "d=/mnt/ok", "z=/"};
        // Without a user name the per-user media folders are not looked at, but /mnt still is.
        QTest::newRow("no user name")
            << "/home/ann" << QByteArray("a /media/ann/x vfat rw 0 0\nb /mnt/y ext4 rw 0 0\n") << ""
            << QStringList{"c=/home/ann", "d=/mnt/y", "z=/"};
        // Blank lines, a line of one field and a last line with no newline give nothing and do not
        // stop the parse.
        QTest::newRow("torn lines") << "/home/ann" << QByteArray("\n\nlonely\n/mnt/y") << "ann"
                                    << QStringList{"c=/home/ann", "z=/"};

        // Thirty volumes against the 22 letters d to y, z being kept for the root.
        QByteArray many;
        QStringList lettered{"c=/home/ann"};
        for (int i = 0; i < 30; ++i) {
            // Zero-padded names keep byte order the same as number order (v09 before v10), so the
            // first 22 by index are the ones lettered.
            const QString folder = QStringLiteral("/mnt/v%1").arg(i, 2, 10, QLatin1Char('0'));
            many += "dev " + folder.toUtf8() + " ext4 rw 0 0\n";
            // i = 21 gives 'd' + 21 = 'y', the last free letter; v22 to v29 get none.
            if (i < 22)
                lettered << QChar(u'd' + i) + QStringLiteral("=") + folder;
        }
        lettered << "z=/";
        QTest::newRow("more volumes than letters") << "/home/ann" << many << "ann" << lettered;
    }
    void defaultTableFromMounts() {
        QFETCH(QString, home);
        QFETCH(QByteArray, mounts);
        QFETCH(QString, user);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(DriveTable::defaultTable(home, mounts, user)), expected);
    }

    // HOME wins when set, with its closing slash dropped; when unset, the passwd entry's home
    // folder is used after cleanPath.
    void defaultTableTakesHomeFromEnvironmentElsePasswd() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            // QTemporaryDir::path has no closing slash, so the added '/' checks that the table
            // tidies it away.
            ScopedVariable variable("HOME", QFile::encodeName(home.path()) + '/');
            const DriveTable table = DriveTable::defaultTable();
            QCOMPARE(table.hostFolder(u'c'), std::optional(home.path()));
            QCOMPARE(table.hostFolder(u'z'), std::optional(QStringLiteral("/")));
        }
        // Without an absolute home folder in passwd there is nothing to compare the fallback with.
        const passwd* entry = getpwuid(getuid());
        if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/')
            QSKIP("this user has no home folder in the passwd database");
        // Unset rather than empty, so the fallback to passwd is what gets tested.
        ScopedVariable variable("HOME", std::nullopt);
        QCOMPARE(DriveTable::defaultTable().hostFolder(u'c'),
                 std::optional(QDir::cleanPath(QFile::decodeName(entry->pw_dir))));
    }

    // The text is letter=folder entries joined by ';'. Rows show letters folded to lower case,
    // entries sorted by letter, folders run through path tidying, and a split at the first '='
    // only, so blanks and later '=' stay in the folder.
    void parseWellFormed_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two drives")
            << "c=/home/ann;d=/mnt/backup" << QStringList{"c=/home/ann", "d=/mnt/backup"};
        QTest::newRow("upper-case letter") << "C=/home/ann" << QStringList{"c=/home/ann"};
        QTest::newRow("sorted by letter") << "e=/b;a=/a" << QStringList{"a=/a", "e=/b"};
        QTest::newRow("slashes tidied") << "d=/mnt//backup/" << QStringList{"d=/mnt/backup"};
        QTest::newRow("root") << "z=/" << QStringList{"z=/"};
        QTest::newRow("blank and '=' in folder")
            << "d=/mnt/My Disk=2" << QStringList{"d=/mnt/My Disk=2"};
    }
    // On failure parse gives no table and fills the error, which is shown here to say why.
    void parseWellFormed() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QString error;
        const std::optional<DriveTable> table = DriveTable::parse(text, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(describe(*table), expected);
    }

    // Every row must be refused: a letter is one ASCII letter, the folder is absolute and starts
    // with '/', letters may not repeat in either case, and no entry may be empty, even at either
    // end.
    void parseMalformed_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("no '='") << "c/home/ann";
        QTest::newRow("letter only") << "c";
        QTest::newRow("digit as letter") << "1=/x";
        QTest::newRow("two letters") << "cd=/x";
        QTest::newRow("no letter") << "=/x";
        QTest::newRow("non-ASCII letter") << QStringLiteral("é=/x");
        QTest::newRow("no folder") << "c=";
        QTest::newRow("relative folder") << "c=home/ann";
        QTest::newRow("dot folder") << "c=./x";
        QTest::newRow("duplicate letter") << "c=/a;d=/b;c=/c";
        QTest::newRow("duplicate letter in other case") << "c=/a;C=/b";
        QTest::newRow("closing ';'") << "c=/a;";
        QTest::newRow("opening ';'") << ";c=/a";
        QTest::newRow("empty entry") << "c=/a;;d=/b";
        QTest::newRow("NUL in folder") << QStringLiteral("c=/a") + QChar(0) + QStringLiteral("b");
    }
    // Parsing is run again with no error string, which must be allowed and give the same refusal.
    void parseMalformed() {
        QFETCH(QString, text);
        QString error;
        QVERIFY(!DriveTable::parse(text, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!DriveTable::parse(text, nullptr));
    }

    // An empty expected list stands for the default table, filled in by the test itself once HOME
    // is set.
    void fromEnvironment_data() {
        QTest::addColumn<std::optional<QByteArray>>("value");
        QTest::addColumn<QStringList>("expected"); // empty: the default table
        QTest::addColumn<bool>("warns");
        QTest::newRow("unset") << std::optional<QByteArray>() << QStringList() << false;
        QTest::newRow("well formed") << std::optional<QByteArray>("c=/home/ann;d=/mnt/backup")
                                     << QStringList{"c=/home/ann", "d=/mnt/backup"} << false;
        // Set but empty is treated as malformed: it warns and falls back to the default table.
        QTest::newRow("set but empty") << std::optional<QByteArray>("") << QStringList() << true;
        QTest::newRow("malformed")
            << std::optional<QByteArray>("c=/a;c=/b") << QStringList() << true;
        QTest::newRow("garbage") << std::optional<QByteArray>("\xff\xfe;;==") << QStringList()
                                 << true;
    }
    // HOME points at a fresh folder so the default table built here matches the one
    // fromEnvironment falls back to.
    void fromEnvironment() {
        QFETCH(std::optional<QByteArray>, value);
        QFETCH(QStringList, expected);
        QFETCH(bool, warns);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
        ScopedVariable drivesVariable("TARNWICK_DRIVES", value);
        // Built after both variables are set, so it sees the same HOME as the calls below.
        if (expected.isEmpty())
            expected = describe(DriveTable::defaultTable());

        QString warning;
        QCOMPARE(describe(DriveTable::fromEnvironment(&warning)), expected);
        // A warning must come exactly when the value is set but unusable, and it must name the
        // variable.
        QCOMPARE(!warning.isEmpty(), warns);
        if (warns)
            QVERIFY2(warning.contains(QStringLiteral("TARNWICK_DRIVES")), qPrintable(warning));
        // Without a warning string the table must be the same.
        QCOMPARE(describe(DriveTable::fromEnvironment(nullptr)), expected);
    }

    // Built from pairs, the table folds letters to lower case, sorts them and drops closing
    // slashes; lookups fold case too, and an absent letter gives no folder.
    void lettersAreCaseBlindAndFoldersTidied() {
        const DriveTable table({{u'D', QStringLiteral("/mnt/x/")}, {u'c', QStringLiteral("/a")}});
        QCOMPARE(describe(table), (QStringList{"c=/a", "d=/mnt/x"}));
        QCOMPARE(table.hostFolder(u'D'), std::optional(QStringLiteral("/mnt/x")));
        QCOMPARE(table.hostFolder(u'e'), std::optional<QString>());
    }

    // A link to a folder counts as ready; a missing path or a plain file does not.
    void isReady_data() {
        QTest::addColumn<QString>("what"); // what the drive's folder is
        QTest::addColumn<bool>("ready");
        QTest::newRow("folder") << "folder" << true;
        QTest::newRow("link to a folder") << "link" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("a file") << "file" << false;
    }
    // The default table follows the mount table: each step is the set of volumes mounted
    // under the root then, and the drives it leaves, "!" marking one not ready. A letter
    // once given never moves; a volume that comes back takes its own letter again.
    void followsMounts_data() {
        // In the expected lines, c and z stand alone, a volume drive shows its folder's name after
        // '=', and '!' marks a drive that is not ready.
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QList<QStringList>>("expected");
        // Pulled out, e stays with the stick but is not ready; plugged in again, the stick takes e
        // back.
        QTest::addRow("a stick plugged in, pulled out and plugged in again")
            << QList<QStringList>{{"a"}, {"a", "stick"}, {"a"}, {"a", "stick"}}
            << QList<QStringList>{{"c", "d=a", "z"},
                                  {"c", "d=a", "e=stick", "z"},
                                  {"c", "d=a", "e=stick!", "z"},
                                  {"c", "d=a", "e=stick", "z"}};
        // When a leaves, d stays held by it, so the new volume gets f, not d.
        QTest::addRow("a freed letter is not given to another volume")
            << QList<QStringList>{{"a", "b"}, {"b"}, {"b", "new"}}
            << QList<QStringList>{{"c", "d=a", "e=b", "z"},
                                  {"c", "d=a!", "e=b", "z"},
                                  {"c", "d=a!", "e=b", "f=new", "z"}};
        // alpha sorts before zeta but came later, so it gets e.
        QTest::addRow("letters follow the order of coming, not of names")
            << QList<QStringList>{{}, {"zeta"}, {"alpha", "zeta"}}
            << QList<QStringList>{
                   {"c", "z"}, {"c", "d=zeta", "z"}, {"c", "d=zeta", "e=alpha", "z"}};
    }
    // mountsOf also makes each volume's folder and never removes one. A volume gone from the mount
    // text therefore shows '!' only because it is not mounted, while its folder still stands.
    void followsMounts() {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QList<QStringList>, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.filePath(QStringLiteral("media"));
        const auto mountsOf = [&](const QStringList& volumes) {
            QByteArray text = "/dev/vda / ext4 rw 0 0\n";
            for (const QString& volume : volumes) {
                QDir().mkpath(root + u'/' + volume);
                text += "/dev/sdb1 " + QFile::encodeName(root + u'/' + volume) + " vfat rw 0 0\n";
            }
            return text;
        };
        // Here the third argument is a list of volume roots, so points one level below the
        // temporary media folder count as volumes.
        DriveTable table = DriveTable::defaultTable(dir.filePath("home"), mountsOf(steps.first()),
                                                    QStringList{root});
        // Made before the first check so that c shows as ready.
        QVERIFY(QDir().mkpath(dir.filePath("home")));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            // takeMounts tells whether the drives changed; for example, stick going to stick!
            // between the second and third steps must give true.
            if (i > 0)
                QCOMPARE(table.takeMounts(mountsOf(steps[i])), expected[i] != expected[i - 1]);
            QStringList seen;
            for (const Drive& drive : table.drives()) {
                QString line = drive.letter;
                // Only drives made from mounts carry a volume; c and z are shown by letter alone.
                if (drive.volume)
                    line += u'=' + QFileInfo(drive.hostFolder).fileName();
                if (!table.isReady(drive.letter))
                    line += u'!';
                seen << line;
            }
            QCOMPARE(seen, expected[i]);
        }
    }

    // A table given as text stays as given, whatever is mounted.
    void givenTableDoesNotFollowMounts() {
        // A table given as text never follows mounts: takeMounts reports no change and the drives
        // stay as parsed.
        const std::optional<DriveTable> table =
            DriveTable::parse(QStringLiteral("c=/tmp;d=/mnt/stick"), nullptr);
        QVERIFY(table);
        DriveTable given = *table;
        QVERIFY(!given.followsMounts());
        QVERIFY(!given.takeMounts("/dev/sdb1 /mnt/other vfat rw 0 0\n"));
        QCOMPARE(describe(given), (QStringList{"c=/tmp", "d=/mnt/stick"}));
    }

    // The table holds one drive, d, pointing at the entry the row names; the check must fold case,
    // and a letter not in the table is never ready.
    void isReady() {
        QFETCH(QString, what);
        QFETCH(bool, ready);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")),
                            dir.filePath(QStringLiteral("link"))));
        // The file only has to exist; opening it for writing creates it.
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));

        const DriveTable table({{u'd', dir.filePath(what)}});
        QCOMPARE(table.isReady(u'd'), ready);
        QCOMPARE(table.isReady(u'D'), ready);
        QVERIFY(!table.isReady(u'e'));
    }

    void unreadableFolderIsNotReady() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        // Root may enter any folder: it hands the drive's folder to the plain user that
        // runs the check.
        if (geteuid() == 0)
            QCOMPARE(chown(folder.constData(), Nobody, Nobody), 0);
        const DriveTable table({{u'd', dir.path()}});
        // The lambda runs as a plain user; an empty result means a pass, and any other text is the
        // failure message.
        TARNWICK_CHECK_AS_PLAIN_USER(dir.path(), [&] {
            // Checked first so that a later false comes from the rights taken away, not from some
            // other cause.
            if (!table.isReady(u'd'))
                return QByteArray("the drive is not ready while its folder may be read");
            if (chmod(folder.constData(), 0) != 0)
                return QByteArray("cannot take the rights to the drive's folder away");
            const bool ready = table.isReady(u'd');
            // The rights are put back before the verdict so the temporary folder can still be
            // removed when the check fails.
            chmod(folder.constData(), 0700);
            return ready ? QByteArray("the drive is ready though its folder may not be entered")
                         : QByteArray();
        });
    }

    // The drive folders nest: d lies inside c, and z catches everything else. The longest matching
    // folder wins, matched by whole path parts, and the rest of the path is joined with
    // backslashes. Paths are tidied first; a name holding a backslash, a relative or empty path,
    // or one outside every drive gives no text.
    void pathTextForHostPath_data() {
        QTest::addColumn<QString>("drives");
        QTest::addColumn<QString>("hostPath");
        QTest::addColumn<QString>("expected"); // empty: no text

        const QString drives = QStringLiteral("c=/home/ann;d=/home/ann/data;m=/mnt/x;z=/");
        QTest::newRow("file below c:") << drives << "/home/ann/Work/a.txt"
                                       << "c:\\Work\\a.txt";
        QTest::newRow("drive folder itself") << drives << "/home/ann"
                                             << "c:\\";
        QTest::newRow("drive folder with slash") << drives << "/home/ann/"
                                                 << "c:\\";
        QTest::newRow("longest match wins") << drives << "/home/ann/data/f.txt"
                                            << "d:\\f.txt";
        QTest::newRow("nested drive folder") << drives << "/home/ann/data"
                                             << "d:\\";
        QTest::newRow("name that only begins like a drive folder") << drives << "/home/ann/database"
                                                                   << "c:\\database";
        QTest::newRow("sibling folder") << drives << "/home/ann2/x"
                                        << "z:\\home\\ann2\\x";
        QTest::newRow("root") << drives << "/"
                              << "z:\\";
        QTest::newRow("untidy") << drives << "/home/ann//Work/./a.txt"
                                << "c:\\Work\\a.txt";
        QTest::newRow("non-ASCII")
            << drives << QStringLiteral("/mnt/x/Été") << QStringLiteral("m:\\Été");
        QTest::newRow("name with a backslash") << drives << "/home/ann/a\\b.txt"
                                               << "";
        QTest::newRow("relative") << drives << "home/ann/x"
                                  << "";
        QTest::newRow("empty") << drives << ""
                               << "";
        QTest::newRow("outside every drive") << "c=/home/ann"
                                             << "/etc/passwd"
                                             << "";
    }
    void pathTextForHostPath() {
        QFETCH(QString, drives);
        QFETCH(QString, hostPath);
        QFETCH(QString, expected);
        const std::optional<DriveTable> table = DriveTable::parse(drives, nullptr);
        QVERIFY(table);
        const std::optional<QString> text = table->pathTextForHostPath(hostPath);
        QCOMPARE(text.value_or(QString()), expected);
        // An empty string returned as a value would pass the first compare; this catches it.
        QCOMPARE(text.has_value(), !expected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDriveTable)
#include "test_drive_table.moc"
