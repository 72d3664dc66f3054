#pragma once

#include <QAccessibleWidget>

class QMdiArea;

namespace tarnwick {

// The frame's client area as the accessibility bus sees it: the viewport that holds its
// child windows and, while they are shown, its scroll bars. Qt's own view of an MDI area lists the
// child windows alone, so a screen reader or an automation tool could not scroll the frame as the
// mouse and the wheel do.
class FrameAreaAccessible : public QAccessibleWidget {
public:
    explicit FrameAreaAccessible(QMdiArea* area);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // Makes the accessibility bus see every MDI area of the program this way; to be
    // called once the application object exists (more calls do no harm).
    static void install();

private:
    QWidgetList accessibleChildren() const;
};

} // namespace tarnwick
