#include "widgets/spoken_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tarnwick {

namespace {

class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const SpokenNotice*>(widget())->lastSaid();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tarnwick::SpokenNotice") && object && object->isWidgetType())
        return new NoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

SpokenNotice::SpokenNotice(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SpokenNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    // Qt keeps each factory once, however often it is installed.
    QAccessible::installFactory(noticeFactory);
    hide();
}

void SpokenNotice::say(const QString& sentence) {
    // Shown anew, also for the same sentence twice: the screen reader speaks a notification
    // as it appears.
    hide();
    m_sentence = sentence;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    show();
}

} // namespace tarnwick
