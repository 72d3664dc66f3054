/*
 * Fills a combo box with one entry per drive of a drive table, storing the letter as item data.
 * m_shownIndex is the entry the program treats as shown. setDrive changes it from the program and
 * userPicked from the user, while refresh rebuilds the list and keeps the drive shown. Each real
 * change of drive emits driveChanged once.
 */
#include "widgets/drive_list_box.h"

#include <QFileInfo>
#include <QSignalBlocker>

namespace tarnwick {

namespace {

// The label that stands beside the letter: the last name of the drive's host folder.
QString driveLabel(const Drive& drive) {
    const QString name = QFileInfo(drive.hostFolder).fileName();
    // A host folder with no last name, such as a root, is shown whole.
    return name.isEmpty() ? drive.hostFolder : name;
}

} // namespace

DriveListBox::DriveListBox(const DriveTable& drives, QWidget* parent)
    : PickComboBox(parent)
    , m_drives(drives) {
    fill();
    m_shownIndex = currentIndex();
    connect(this, &PickComboBox::picked, this, &DriveListBox::userPicked);
}

void DriveListBox::fill() {
    for (const Drive& drive : m_drives.drives())
        addItem(QStringLiteral("%1: [%2]").arg(drive.letter, driveLabel(drive)),
                QVariant(drive.letter));
}

void DriveListBox::refresh(const DriveTable& drives) {
    m_drives = drives;
    const QChar shown = drive();
    // Blocked so that clearing and refilling raise no index signals.
    const QSignalBlocker quiet(this);
    clear();
    fill();
    // A drive that went away gives -1, so the box shows nothing and drive() returns a null
    // character.
    m_shownIndex = shown.isNull() ? currentIndex() : indexOfDrive(shown);
    setCurrentIndex(m_shownIndex);
}

QChar DriveListBox::drive() const {
    if (m_shownIndex < 0)
        return {};
    return itemData(m_shownIndex).toChar();
}

bool DriveListBox::setDrive(const QString& text) {
    if (text.isEmpty())
        return false;
    // Only the first character counts, lower-cased: "D:\backup" names d.
    const QChar letter = text.front().toLower();
    const int index = indexOfDrive(letter);
    // Unlike a pick by the user, the program may only show a drive that is ready.
    if (index < 0 || !m_drives.isReady(letter))
        return false;
    if (index == m_shownIndex)
        return true;
    m_shownIndex = index;
    setCurrentIndex(index);
    emit driveChanged();
    return true;
}

// The user may pick any listed drive; whether it can be opened is for the owner to find.
void DriveListBox::userPicked(int index) {
    // Picking the drive already shown raises nothing.
    if (index == m_shownIndex)
        return;
    m_shownIndex = index;
    emit driveChanged();
}

int DriveListBox::indexOfDrive(QChar letter) const {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toChar() == letter)
            return i;
    return -1;
}

} // namespace tarnwick
