/*
 * Fills two detail windows. One lists each selected file with its shown name, folder, size in
 * kilobytes and date. The other shows the copy log as one text. Each stops early, telling the user
 * how many entries made it in, when a file cannot be looked at or the log outgrows the window.
 */
#include "backup_core.h"
#include "detail_texts.h"
#include "file_services.h"
#include "message_service.h"
#include "path_text_rules.h"
#include "shown_name.h"
#include "window_steps.h"

namespace tarnwick {

void BackupCore::BuildPathDetails() {
    m_window.openForm7();
    m_window.clearPathDetailsRows();
    m_window.clearPathDetailsColumns();
    m_window.addPathDetailsColumn(QStringLiteral("Filename"), 1500, ColumnAlignment::Left);
    m_window.addPathDetailsColumn(QStringLiteral("Filepath"), 1000, ColumnAlignment::Left);
    m_window.addPathDetailsColumn(QStringLiteral("Size (kB)"), 1000, ColumnAlignment::Right);
    m_window.addPathDetailsColumn(QStringLiteral("Date"), 2000, ColumnAlignment::Right);
    m_window.addPathDetailsColumn(QString(), 1000, ColumnAlignment::Right);

    for (qsizetype i = 0; i < m_state.Selection.size(); ++i) {
        const SelectionEntry& entry = m_state.Selection.at(i);
        m_window.addPathDetailsRow(ShownName(entry.FileName));
        m_window.setPathDetailsCell(2, ShownName(entry.FolderPath));
        const QString path = entry.fullPath();
        const std::optional<qint64> length = m_files.FileLength(path);
        // The stamp is looked up only once the length is known, so a file that cannot be read
        // costs a single lookup.
        const std::optional<QDateTime> stamp =
            length ? m_files.FileTimeStamp(path) : std::optional<QDateTime>();
        // The failing entry's row already holds its name and folder, which is why the message
        // counts i + 1.
        if (!length || !stamp) {
            m_messages.ShowMessage(QStringLiteral("Too many selected files to be displayed!\r\n"
                                                  "Number of files displayed is \r\n") +
                                       NumberText(i + 1),
                                   MessageIcon::Information,
                                   QStringLiteral("Selected File Details Error"));
            return;
        }
        m_window.setPathDetailsCell(3, SizeText(*length));
        m_window.setPathDetailsCell(4, DateText(*stamp));
    }
    // The report view is set only once every row is filled; the early return skips it.
    m_window.setPathDetailsReportView();
}

void BackupCore::BuildCopiedDetails() {
    m_window.openForm4();
    // Built in one pass; a log larger than the window takes is cut at the last whole line
    // that fits.
    QString text;
    qsizetype failedAt = -1;
    for (qsizetype i = 0; i < m_state.BCKList.size(); ++i) {
        const QString& line = m_state.BCKList.at(i);
        // The 2 is the "\r\n" each line adds. With 90 characters so far, a line of 8 and a
        // capacity of 100, the total is exactly 100 and still fits.
        if (text.size() + line.size() + 2 > m_copiedDetailsCapacity) {
            failedAt = i;
            break;
        }
        text += line;
        text += u"\r\n";
    }
    // The text is set even when the log was cut, so the lines that fit are still shown.
    m_window.setCopiedDetailsText(text);
    if (failedAt >= 0) {
        // The log holds two lines a file, so a line index becomes a file count: failedAt 5 gives 3
        // files.
        m_messages.ShowMessage(QStringLiteral("Too copied files to be displayed!\r\n"
                                              "Number of files displayed is about \r\n") +
                                   NumberText(LoggedFilesShown(failedAt)),
                               MessageIcon::Information,
                               QStringLiteral("Copied File Details Error"));
    }
}

} // namespace tarnwick
