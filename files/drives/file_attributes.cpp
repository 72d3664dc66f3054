/*
 * Builds attribute flags from a host mode: folders get DirectoryAttribute, regular files
 * ArchiveAttribute, and a mode with no write bit for anyone ReadOnlyAttribute.
 */
#include "files/drives/file_attributes.h"

#include "core/file_services.h"

namespace tarnwick {

quint32 attributesOf(const struct stat& info, bool hidden) {
    quint32 attributes = hidden ? quint32(HiddenAttribute) : 0;
    if (S_ISDIR(info.st_mode))
        attributes |= DirectoryAttribute;
    if (S_ISREG(info.st_mode))
        attributes |= ArchiveAttribute;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= ReadOnlyAttribute;
    return attributes;
}

} // namespace tarnwick
