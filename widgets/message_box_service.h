#pragma once

#include "core/message_service.h"

#include <QPointer>
#include <QWidget>

namespace tarnwick {

// Modal message boxes with one OK button over the program's windows.
class MessageBoxService : public MessageService {
public:
    // The boxes are centred on parent once it is set; they block every window either way.
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const QString& text, MessageIcon icon, const QString& title) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tarnwick
