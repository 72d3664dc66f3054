#pragma once

// The #include lines of the project's sources, and the folder a quoted one lands in.

#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick::testing {

struct IncludeLine {
    QString file; // from the project's root, as "core/backup_core.cpp"
    int line = 0;
    bool quoted = false; // "x.h" rather than <x.h>
    QString text;        // what lies between the quotes or the angle brackets

    // The folder of the file, as "core/".
    QString folder() const;
    // The folder a quoted include lands in: one with a folder is written from the project's
    // root ("files/copy/write_copy.h"), a bare name is of the includer's own folder. Empty
    // where it climbs out of the root.
    QString landing() const;
    // As the source writes it: "core/x.cpp:3: #include \"ui/main_form.h\"".
    QString where() const;
};

// The include lines of every C++ source (.h, .cpp) below the folders of root, in file order.
QList<IncludeLine> includeLinesBelow(const QString& root, const QStringList& folders);

} // namespace tarnwick::testing
