#pragma once

#include <QSet>

#include <sys/types.h>

namespace tarnwick {

// What a run has found a backup drive to lack, learnt at the first refusal, so that the
// later copies onto it do not ask again: on a network volume every call that is refused
// costs a round trip to the server.
struct DriveAbilities {
    bool namelessFiles = true;  // files made without a name (O_TMPFILE)
    bool userAttributes = true; // extended attributes in the user namespace
    bool permissionBits = true; // fchmod
    // Whether renaming a file may stamp it with the time of the rename (fusefat does): taken
    // as so until a rename on the drive kept the file's times.
    bool restampsOnRename = true;
    // The devices of sources from which the kernel refused to copy onto the drive.
    QSet<dev_t> kernelCopyRefusedFrom;
};

} // namespace tarnwick
