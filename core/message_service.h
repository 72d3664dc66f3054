#pragma once

#include <QString>

namespace tarnwick {

enum class MessageIcon { None, Information };

// The title every message box carries when its caller names none.
inline constexpr QStringView ApplicationTitle = u"Tarnwick";

// Modal message boxes with one OK button. The call returns once the user has closed the
// box; callers use no result.
class MessageService {
public:
    virtual ~MessageService() = default;
    // An empty title stands for ApplicationTitle.
    virtual void ShowMessage(const QString& text, MessageIcon icon, const QString& title) = 0;
};

} // namespace tarnwick
