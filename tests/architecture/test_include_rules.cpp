/*
 * Checks the project's sources against the include rules of ARCHITECTURE.md and against the rule
 * that core/ and files/ build on QtCore only. initTestCase reads the map and the include lines
 * below the map's top folders once, and the include slots test those lines; the link slot tests
 * the libraries that macros of the build name. checksFindBreaches runs both breach checks over a
 * one-file tree to show what they report.
 */
#include "include_breaches.h"
#include "include_map.h"
#include "source_includes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace tarnwick::testing;

namespace {

const QString Root = QFile::decodeName(TARNWICK_SOURCE_ROOT);
// The folders whose libraries link QtCore only (core/CMakeLists.txt, files/CMakeLists.txt).
const QStringList QtCoreOnly = {QStringLiteral("core/"), QStringLiteral("files/")};

// Items come '|'-joined; empty items are skipped, and cleanPath drops trailing slashes, so one
// folder written two ways compares equal in qtIncludeFolders and headerOf can append '/'.
QStringList listOf(const char* joined) {
    QStringList items = QString::fromUtf8(joined).split(u'|', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = QDir::cleanPath(item);
    return items;
}

// The folders QtGui and QtWidgets add to QtCore's: the modules' own.
QtIncludeFolders qtIncludeFolders() {
    // A folder of the GUI list that QtCore's list already has stays out of gui, so a folder shared
    // with QtCore does not make every Qt header count as a GUI one; duplicates are kept once.
    QtIncludeFolders qt{listOf(TARNWICK_CORE_INCLUDES), {}};
    for (const QString& folder : listOf(TARNWICK_GUI_INCLUDES))
        if (!qt.core.contains(folder) && !qt.gui.contains(folder))
            qt.gui.append(folder);
    return qt;
}

// The top folders of the map's rows, where the sources it rules lie.
QStringList topFoldersOf(const IncludeMap& map) {
    // The first part of each row's folder, "files/copy/" giving "files", once each in row order.
    QStringList tops;
    for (const MapRow& row : map.rows)
        for (const MapFolder& folder : row.folders)
            if (const QString top = folder.path.section(u'/', 0, 0); !tops.contains(top))
                tops.append(top);
    return tops;
}

// The libraries that a library of QtCore only must not link: a Qt module but QtCore, or a
// library of the project's above files/.
QStringList linksBeyondQtCore(const QStringList& links) {
    QStringList beyond;
    for (QString link : links) {
        // "$<LINK_ONLY:" is 12 characters; mid and chopped leave the name inside, so
        // "$<LINK_ONLY:tarnwick_widgets>" becomes "tarnwick_widgets".
        if (link.startsWith(QStringLiteral("$<LINK_ONLY:")))
            link = link.mid(12).chopped(1);
        // A Qt module is written like "Qt6::Gui"; "Threads::Threads" is neither a Qt module nor
        // one of the project's, so it is never listed.
        const bool qtModule = link.startsWith(QStringLiteral("Qt")) && link.contains(u':');
        const bool ours = link.startsWith(QStringLiteral("tarnwick_"));
        if ((qtModule && !link.endsWith(QStringLiteral("::Core"))) ||
            (ours && link != u"tarnwick_core" && link != u"tarnwick_files"))
            beyond.append(link);
    }
    return beyond;
}

} // namespace

class TestIncludeRules : public QObject {
    Q_OBJECT

private slots:
    // The later slots rely on m_map and m_lines set here.
    void initTestCase() {
        QFile page(QDir(Root).filePath(QStringLiteral("ARCHITECTURE.md")));
        QVERIFY2(page.open(QIODevice::ReadOnly | QIODevice::Text),
                 qPrintable(page.fileName() + QStringLiteral(": ") + page.errorString()));
        const auto map = readIncludeMap(QString::fromUtf8(page.readAll()));
        if (const QString* problem = std::get_if<QString>(&map))
            QFAIL(qPrintable(QStringLiteral("ARCHITECTURE.md: ") + *problem));
        m_map = std::get<IncludeMap>(map);
        // Only sources below the map's top folders are scanned; an empty result fails rather than
        // letting every check pass on nothing.
        m_lines = includeLinesBelow(Root, topFoldersOf(m_map));
        QVERIFY2(!m_lines.isEmpty(), qPrintable(QStringLiteral("no include lines below ") + Root));
    }

    // Every quoted include lands in a folder that its own folder's row of the map allows.
    void includesKeepTheMap() {
        const QList<Breach> breaches = mapBreaches(m_map, m_lines);
        QVERIFY2(breaches.isEmpty(), qPrintable(u'\n' + breaches.join(u'\n')));
    }

    // core/ and files/ reach no header of QtGui or QtWidgets.
    void coreAndFilesIncludeQtCoreOnly() {
        const QtIncludeFolders qt = qtIncludeFolders();
        // Without GUI folders no header could be placed in QtGui or QtWidgets, and the check would
        // pass on any source.
        QVERIFY2(!qt.gui.isEmpty(), "the build gave no include folder of QtGui or QtWidgets");
        const QList<Breach> breaches = qtGuiBreaches(qt, QtCoreOnly, m_lines);
        QVERIFY2(breaches.isEmpty(), qPrintable(u'\n' + breaches.join(u'\n')));
    }

    // The libraries of core/ and files/ link QtCore and no other module, nor one of the
    // project's libraries that does; the last rows show what the check finds.
    void coreAndFilesLinkQtCoreOnly_data() {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QStringList>("beyond");
        // The first two rows test the build's real link lists, which must leave nothing beyond
        // QtCore; the other two feed made-up lists to show what linksBeyondQtCore reports.
        QTest::newRow("tarnwick_core") << listOf(TARNWICK_CORE_LINKS) << QStringList{};
        QTest::newRow("tarnwick_files") << listOf(TARNWICK_FILES_LINKS) << QStringList{};
        QTest::newRow("a library on QtGui")
            << QStringList{"Qt6::Core", "Qt6::Gui"} << QStringList{"Qt6::Gui"};
        QTest::newRow("a library on the widgets' library")
            << QStringList{"tarnwick_core", "$<LINK_ONLY:tarnwick_widgets>", "Threads::Threads"}
            << QStringList{"tarnwick_widgets"};
    }
    void coreAndFilesLinkQtCoreOnly() {
        QFETCH(QStringList, links);
        QFETCH(QStringList, beyond);
        QVERIFY2(!links.isEmpty(), "the build gave no libraries");
        QCOMPARE(linksBeyondQtCore(links), beyond);
    }

    // The checks over a tree of one source file: what they find in it.
    void checksFindBreaches_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("breaches");
        QTest::newRow("core reaches the windows")
            << "core/x.cpp"
            << QByteArray("#include \"core/backup_core.h\"\n#include \"ui/main_form.h\"\n")
            << QStringList{"core/x.cpp:2: #include \"ui/main_form.h\": lands in ui/, and `core/` "
                           "must not include anything outside `core/`"};
        // <QString> and <vector> lie in no folder of gui, so only <QWidget> is reported.
        QTest::newRow("core reaches QtWidgets")
            << "core/x.cpp"
            << QByteArray("#include <QString>\n#include <vector>\n#include <QWidget>\n")
            << QStringList{"core/x.cpp:3: #include <QWidget>: a header of QtWidgets, but core/ "
                           "and files/ build on QtCore only"};
        // The pattern takes space before and after '#'; <QtGui/QColor> is found through a folder
        // QtCore shares, yet lies in QtGui's folder, whose name is the one reported.
        QTest::newRow("files reach QtGui through its folder")
            << "files/copy/y.h" << QByteArray("  #  include <QtGui/QColor>\n")
            << QStringList{"files/copy/y.h:1: #include <QtGui/QColor>: a header of QtGui, but "
                           "core/ and files/ build on QtCore only"};
        QTest::newRow("the widgets may use QtWidgets")
            << "widgets/w.cpp" << QByteArray("#include <QWidget>\n#include \"files/run_files.h\"\n")
            << QStringList{};
        // The bare "z.h" lands in the includer's own folder files/drives/, which its row does not
        // forbid; the other two land in folders it does.
        QTest::newRow("drives reach up")
            << "files/drives/z.cpp"
            << QByteArray("#include \"z.h\"\n#include \"files/copy/write_copy.h\"\n"
                          "#include \"files/host_file_services.h\"\n")
            << QStringList{"files/drives/z.cpp:2: #include \"files/copy/write_copy.h\": lands in "
                           "files/copy/, and `files/drives/` must not include `files/copy/`",
                           "files/drives/z.cpp:3: #include \"files/host_file_services.h\": lands "
                           "in files/, and `files/drives/` must not include `files/` (top)"};
        QTest::newRow("copy builds on drives")
            << "files/copy/a.cpp" << QByteArray("#include \"files/drives/host_paths.h\"\n")
            << QStringList{};
        // "drives/host_paths.h" holds a '/', so it is read from the root and lands in "drives/",
        // which no row holds.
        QTest::newRow("an include not from the root")
            << "files/copy/a.cpp" << QByteArray("#include \"drives/host_paths.h\"\n")
            << QStringList{"files/copy/a.cpp:1: #include \"drives/host_paths.h\": lands in no "
                           "folder of the map (includes are written from the project's root)"};
        QTest::newRow("the widgets reach the windows")
            << "widgets/w.cpp" << QByteArray("#include \"ui/main_form.h\"\n")
            << QStringList{"widgets/w.cpp:1: #include \"ui/main_form.h\": lands in ui/, and "
                           "`widgets/` must not include `ui/`"};
        QTest::newRow("batch reaches the widgets")
            << "batch/b.cpp" << QByteArray("#include \"widgets/twips.h\"\n")
            << QStringList{"batch/b.cpp:1: #include \"widgets/twips.h\": lands in widgets/, and "
                           "`batch/` must not include `widgets/`"};
        // Only the fifth include breaks the row: ui_fixture.h and tests/ui/other.h land in the
        // includer's own subfolder, and tests/support/ is allowed.
        QTest::newRow("a test reaches another test folder")
            << "tests/ui/t.cpp"
            << QByteArray("#include \"ui_fixture.h\"\n#include \"tests/ui/other.h\"\n"
                          "#include \"tests/support/drive_tree.h\"\n#include \"ui/main_form.h\"\n"
                          "#include \"tests/faults/held_program.h\"\n")
            << QStringList{"tests/ui/t.cpp:5: #include \"tests/faults/held_program.h\": lands in "
                           "tests/faults/, and `tests/` must not include `tests/*/` but its own "
                           "and `tests/support/`"};
    }
    void checksFindBreaches() {
        QFETCH(QString, file);
        QFETCH(QByteArray, source);
        QFETCH(QStringList, breaches);
        // A fresh temporary tree holds only this one file, so what is found comes from its source
        // alone, checked with the map read from the page.
        const QTemporaryDir tree;
        QVERIFY(tree.isValid());
        // section(0, -2) drops the file name: "files/copy/y.h" gives "files/copy".
        QVERIFY(QDir(tree.path()).mkpath(file.section(u'/', 0, -2)));
        QFile written(tree.filePath(file));
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(source) == source.size());
        written.close();

        const QList<IncludeLine> lines = includeLinesBelow(tree.path(), topFoldersOf(m_map));
        // The map's breaches come before the Qt ones, and the expected list must keep that order.
        QCOMPARE(mapBreaches(m_map, lines) + qtGuiBreaches(qtIncludeFolders(), QtCoreOnly, lines),
                 breaches);
    }

private:
    IncludeMap m_map;
    QList<IncludeLine> m_lines;
};

// Runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TestIncludeRules)
#include "test_include_rules.moc"
