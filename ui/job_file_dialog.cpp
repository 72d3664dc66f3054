/*
 * Shows a modal file dialog for choosing a job file to save or open, and returns the chosen path
 * or an empty string.
 */
#include "job_file_dialog.h"
#include "job_files.h"
#include "widgets/control_names.h"

#include <QDir>
#include <QFileDialog>

namespace tarnwick {

QString askForJobFile(QWidget& parent, JobFileUse use) {
    const bool save = use == JobFileUse::Save;
    const QString folder = jobFolder();
    // A folder that cannot be made leaves the dialog where the desktop puts it.
    if (save)
        QDir().mkpath(folder);
    QFileDialog dialog(&parent, save ? QStringLiteral("Save Job") : QStringLiteral("Open Job"),
                       folder, QStringLiteral("Tarnwick jobs (*.job)"));
    nameControl(dialog, QStringLiteral("JobFileDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save may name a file that does not exist yet; an open accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed as "weekly" comes back as "weekly.job".
    dialog.setDefaultSuffix(QStringLiteral("job"));
    // A cancel and an accepted dialog with no file both give the empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace tarnwick
