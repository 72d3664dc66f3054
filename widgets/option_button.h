#pragma once

#include <QRadioButton>

namespace tarnwick {

// An option button that reports every choice of it, however it was made: a click or the
// space bar, an arrow key inside its group, the accessibility interface's "Toggle", or the
// program choosing it. A click on the button already chosen is a choice
// again, as it always was with the mouse.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString& caption, QWidget* parent);

signals:
    void chosen();

private:
    // Whether the button was already chosen when the click under way began; such a click
    // changes nothing, so only the click itself tells of the choice.
    bool m_chosenAtPress = false;
};

} // namespace tarnwick
