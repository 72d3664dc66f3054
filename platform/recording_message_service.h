#pragma once

#include "core/message_service.h"

#include <QList>
#include <QString>

namespace tarnwick {

struct RecordedMessage {
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString title; // as shown: ApplicationTitle where the caller gave none

    bool operator==(const RecordedMessage&) const = default;
};

// Records what would have been shown instead of blocking: for tests and for the batch
// program, which has nobody to press OK.
class RecordingMessageService : public MessageService {
public:
    void ShowMessage(const QString& text, MessageIcon icon, const QString& title) override {
        m_messages.append({text, icon, title.isEmpty() ? ApplicationTitle.toString() : title});
    }

    const QList<RecordedMessage>& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    QList<RecordedMessage> m_messages;
};

} // namespace tarnwick
