#pragma once

#include "core/message_service.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    // The texts alone, in the order shown.
    QStringList texts() const {
        QStringList texts;
        for (const RecordedMessage& message : m_messages)
            texts.append(message.text);
        return texts;
    }
    void clear() { m_messages.clear(); }

private:
    QList<RecordedMessage> m_messages;
};

} // namespace tarnwick
