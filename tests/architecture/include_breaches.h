#pragma once

// The include lines that break a rule of the map, or the rule that core/ and files/ build
// on QtCore only.

#include "include_map.h"
#include "source_includes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick::testing {

// One include line and the rule it breaks, on one line: "core/x.cpp:3: #include ... : ...".
using Breach = QString;

// The include lines that land in a folder their own folder's row must not include, or in
// no folder of the map.
QList<Breach> mapBreaches(const IncludeMap& map, const QList<IncludeLine>& lines);

// The include folders that the compiler searches for a library that links QtCore only
// (QtCore's and the compiler's own), and those that QtGui and QtWidgets add.
struct QtIncludeFolders {
    QStringList core;
    QStringList gui;
};

// The include lines of the files in folders (as "core/") that reach a header of QtGui or
// QtWidgets, as the compiler would find it in the include folders.
QList<Breach> qtGuiBreaches(const QtIncludeFolders& qt, const QStringList& folders,
                            const QList<IncludeLine>& lines);

} // namespace tarnwick::testing
