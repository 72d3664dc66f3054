#pragma once

#include "copy_session.h"
#include "file_queries.h"
#include "folder_navigation.h"

#include <memory>

namespace tarnwick {

class RunProgress;

// Whether a run reads each copy back from its backup drive, once the drive holds it, and
// compares it with its file before the copy gets the backup's name.
enum class CopyCheck { None, ReadBack };

// The file services that the backup core calls. Every path is a Windows path text
// ("c:\xyz\abc.txt"); a bare drive ("d:") stands for that drive's current folder and a
// path without a drive is taken relative to the current folder of the current drive.
// Two backslashes in a row name the same thing as one.
//
// Files are copied only in a run's copy session. Between runs the services remember
// nothing of what they found, except while TrustFound holds.
class FileServices : public FileQueries, public FolderNavigation {
public:
    // Starts a run's copies. One session at a time: the run owns the services until the
    // session ends. sources must outlive the session.
    virtual std::unique_ptr<CopySession> StartRun(RunProgress& progress, CopyCheck check,
                                                  const RunSources& sources) = 0;
};

} // namespace tarnwick
