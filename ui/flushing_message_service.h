#pragma once

#include "core/message_service.h"

#include <functional>

namespace tarnwick {

// Brings the windows up to date before a message box opens over them, so that the user
// sees what the operation has done so far.
class FlushingMessageService : public MessageService {
public:
    FlushingMessageService(MessageService& messages, std::function<void()> flush)
        : m_messages(messages)
        , m_flush(std::move(flush)) {}

    void ShowMessage(const QString& text, MessageIcon icon, const QString& title) override {
        m_flush();
        m_messages.ShowMessage(text, icon, title);
    }

private:
    MessageService& m_messages;
    std::function<void()> m_flush;
};

} // namespace tarnwick
