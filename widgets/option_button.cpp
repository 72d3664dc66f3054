#include "widgets/option_button.h"

namespace tarnwick {

OptionButton::OptionButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent) {
    // Every click (mouse, keyboard or the accessibility action) begins with pressed; a click
    // that chooses the button raises toggled before clicked, so it is reported there once.
    connect(this, &QAbstractButton::pressed, this, [this] { m_chosenAtPress = isChecked(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            emit chosen();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (std::exchange(m_chosenAtPress, false))
            emit chosen();
    });
}

} // namespace tarnwick
