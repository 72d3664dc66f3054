/*
 * Builds the display texts for the selection count and for the backup extension label.
 */
#include "backup_state.h"

#include "path_text_rules.h"

namespace tarnwick {

QString QuantityText(qint64 n) {
    static const QString prefix = QStringLiteral("Quantity selected is ");
    return NumberText(prefix, n);
}

QString ExtensionLabelText(const QString& ext) {
    // Lines break with carriage return and line feed, and the extension is wrapped in double
    // quotes.
    return QStringLiteral("Backup File\r\nExtension \r\n\"") + ext + u'"';
}

} // namespace tarnwick
