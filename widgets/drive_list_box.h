#pragma once

#include "files/drives/drive_table.h"
#include "widgets/pick_combo_box.h"

#include <QChar>

namespace tarnwick {

// The drive box: every drive of a drive table, shown as "c: [home]". A new drive, picked
// by the user in any way or set by the program, raises driveChanged at once. The box keeps
// the table it was last given, so that it can show drives that came or went while a run
// holds the file services' own.
class DriveListBox : public PickComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(const DriveTable& drives, QWidget* parent = nullptr);

    // The drive shown, lower case; a null character while the table is empty.
    QChar drive() const;
    // Shows the drive that the text's first letter names. Fails, changing nothing, for a
    // drive that is missing or not ready.
    bool setDrive(const QString& text);
    // Lists the drives of a table anew, after drives came or went; the drive shown stays.
    void refresh(const DriveTable& drives);

signals:
    void driveChanged();

private:
    void fill();
    void userPicked(int index);
    int indexOfDrive(QChar letter) const;

    DriveTable m_drives;
    int m_shownIndex = -1;
};

} // namespace tarnwick
