/*
 * Shows each message in an application-modal plain-text box with one OK button and waits until it
 * is closed.
 */
#include "widgets/message_box_service.h"
#include "widgets/line_breaks.h"

#include <QMessageBox>

namespace tarnwick {

void MessageBoxService::ShowMessage(const QString& text, MessageIcon icon, const QString& title) {
    // Any icon other than Information shows none, an empty title falls back to ApplicationTitle,
    // and CR LF breaks become LF.
    QMessageBox box(icon == MessageIcon::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                    title.isEmpty() ? ApplicationTitle.toString() : title, displayLines(text),
                    QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace tarnwick
