#pragma once

#include <QWidget>

namespace tarnwick {

// What a screen reader says when a result shows where the eye sees it and not where the
// focus is: files added to the list, a pivot set, a run's progress and its end.
//
// The notice is a widget of no size that the accessibility bus sees as a notification. Each
// say() shows it anew with the sentence as its name; Orca, like other screen readers, speaks
// a notification when it appears, wherever the focus is. A sighted user sees nothing of it:
// the same result shows in the controls themselves. Window thread only.
class SpokenNotice : public QWidget {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget* parent);

    void say(const QString& sentence);
    // The sentence said last; empty before the first.
    QString lastSaid() const { return m_sentence; }

private:
    QString m_sentence;
};

} // namespace tarnwick
