#pragma once

#include <QPushButton>

namespace tarnwick {

// A push button whose caption breaks into lines where it is wider than the button, as the
// narrow buttons of the windows need ("Source Path Pivot" on a square button).
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnwick
