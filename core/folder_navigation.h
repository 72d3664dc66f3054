#pragma once

#include <QString>

namespace tarnwick {

// The current drive, each drive's current folder, and making folders: what the destination
// folder chain walks with, as a program on Windows does.
class FolderNavigation {
public:
    virtual ~FolderNavigation() = default;

    // Makes one folder; false when it exists already or cannot be made.
    virtual bool MakeFolder(const QString& name) = 0;
    // Makes the drive named by the first letter of text current.
    virtual bool ChangeDrive(const QString& text) = 0;
    // Changes the current folder: a drive root ("c:\") or a path relative to the current
    // folder of the current drive.
    virtual bool ChangeFolder(const QString& path) = 0;
};

} // namespace tarnwick
