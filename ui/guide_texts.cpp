#include "guide_texts.h"

#include <QStringList>

namespace tarnwick {

namespace {

// Puts CR LF between entries and none after the last, so {"a", "", "b"} gives "a\r\n\r\nb" and
// each empty entry becomes a blank line. An empty list gives an empty string, and a one-entry list
// gives that entry unchanged.
QString joined(const QStringList& lines) {
    // Lines are taken exactly as written, trailing spaces included; nothing here wraps, trims or
    // reflows them.
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// Ten entries give ten lines joined by nine separators; the single empty entry is the blank line
// between the program's description and the licence lines.
QString AboutText() {
    // The braced list converts to a QStringList, so adding a line means adding one entry. The
    // trailing comma after the last entry is allowed and adds no line.
    return joined({
        QStringLiteral("Tarnwick Ver 4.6, written for Linux with Qt 6"),
        QStringLiteral("by the Tarnwick developers, December 2026."),
        QStringLiteral("This program allows users to copy a list of"),
        QStringLiteral("files through the drag and drop function. "),
        QStringLiteral("Users can selectively copy the original "),
        QStringLiteral("directory structures of the files."),
        QStringLiteral(""),
        QStringLiteral("Copyright (c) 2026 The Tarnwick developers."),
        QStringLiteral("Free software under the MIT licence (see LICENSE)."),
        QStringLiteral("Contact: the Tarnwick project's issue tracker."),
    });
}

// Each step heading is written as two adjacent literals that C++ joins into one, so a heading
// stays one entry and therefore one line of asterisks around its title.
QString ManualGuideText() {
    return joined({
        QStringLiteral("*********************************** Step 1 "
                       "******************************************"),
        QStringLiteral(
            "Select the files you need by changing drives and/or directory, if necessary."),
        QStringLiteral("Click on \"Add File\" button. The Files to be copied will be shown in "
                       "\"Selected File Box.\""),
        QStringLiteral("Continue selecting as many files as you like to backup."),
        QStringLiteral(""),
        QStringLiteral("Click on \"Clear Entire File List\" button to remove the entire list of "
                       "selected files."),
        QStringLiteral(""),
        QStringLiteral("In order to selectively remove the selected files, select any files in the "
                       "\"Selected File Box\". "),
        QStringLiteral("Click on \"Clear Selected File List\" button. "),
        QStringLiteral(""),
        QStringLiteral("Click on \"View Path Details\" button to display the path details of the "
                       "selected files. "),
        QStringLiteral(""),
        QStringLiteral("*********************************** Step 2 "
                       "******************************************"),
        QStringLiteral("Click on \"Files Selected\" button to proceed. "),
        QStringLiteral("The program allows you to add in file extension to the backup file. Select "
                       "the appropriate "),
        QStringLiteral(
            "file extension by clicking on the desired file extension shown at the right side."),
        QStringLiteral("Select \"No\" if you do not want to add the file extension."),
        QStringLiteral(""),
        QStringLiteral("If you do not want to overwrite any existing backup file, click on \"No\" "
                       "in \"Overwrite File?\" option."),
        QStringLiteral(
            "Click \"Yes\" if you would like to update the old backup file, if it exists."),
        QStringLiteral("Click \"If Changed\" to update an old backup file only where its file has "
                       "changed since."),
        QStringLiteral(""),
        QStringLiteral("Click on \"Reselect Files\" button to reselect files. "),
        QStringLiteral(""),
        QStringLiteral("*********************************** Step 3 "
                       "******************************************"),
        QStringLiteral(
            "Select the directories to pivot by changing the desired drives and the directories, "),
        QStringLiteral(
            "followed by clicking on \"Source Path Pivot\" and \"Backup Path Pivot\" buttons."),
        QStringLiteral(
            "The selected pivot paths to be used will be displayed to the right of the buttons."),
        QStringLiteral(""),
        QStringLiteral(
            "Example: Set Source Path Pivot to \"c:\\\" and Backup Path Pivot to \"d:\\\" would "),
        QStringLiteral("copy the selected files from   \"c:\\xyz\\abc\\....  \" to  "
                       "\"d:\\xyz\\abc\\....\"  ."),
        QStringLiteral(""),
        QStringLiteral("Changing Source Path Pivot to  \"c:\\xyz\"  and Backup Path Pivot to  "
                       "\"d:\\mno\"  would "),
        QStringLiteral(
            "copy the selected files from  \"c:\\xyz\\abc\\.... \"  to  \"d:\\mno\\abc\\....\"  ."),
        QStringLiteral(""),
        QStringLiteral("In essence, this backup program works like this :"),
        QStringLiteral(
            "Let Source Path Pivot = SPP and Backup Path Pivot =BPP, then copying files produces "),
        QStringLiteral(""),
        QStringLiteral("SPP\\...(other subsequent directory paths)...\\Filename --> "),
        QStringLiteral("BPP\\...exact replica of the above \"other subsequent directory "
                       "paths\"...\\Filename."),
        QStringLiteral(""),
        QStringLiteral("Note that files will not be copied if SPP does not exist in selected file "
                       "directories."),
        QStringLiteral("Unsuccessful files will remain in \"Selected File Box\"."),
        QStringLiteral(""),
        QStringLiteral(
            "When \"Backup Path Pivot\" button is pressed, the \"Start\" button will appear."),
        QStringLiteral(""),
        QStringLiteral("To keep the list and the options for another day, click on \"File\" menu, "
                       "followed by "),
        QStringLiteral("\"Save Job\u2026\"; \"Open Job\u2026\" brings them back, ready to start."),
        QStringLiteral(""),
        QStringLiteral("*********************************** Step 4 "
                       "******************************************"),
        QStringLiteral("Click on \"Start\" button to start backing up files ...."),
        QStringLiteral(""),
        QStringLiteral(
            "Click on \"Copied Details\" button to display the list of succesful files copied. "),
        QStringLiteral("Unsuccesful files will remain in the \"Selected File Box\". "),
        QStringLiteral(""),
        QStringLiteral("*********************************** Restore "
                       "*****************************************"),
        QStringLiteral("To copy backups back, click on \"Action\" menu, followed by \"Restore from "
                       "Backup\u2026\"."),
        QStringLiteral("Open the folder that holds the backups and click on \"Backup Pivot\": "
                       "the backups below it "),
        QStringLiteral("are listed, each with the file it restores to and whether that file is "
                       "missing, newer, older "),
        QStringLiteral("or the same. Open the folder to restore below and click on \"Restore "
                       "To\"."),
        QStringLiteral("Choose the extension to take off and whether files there may be "
                       "overwritten,"),
        QStringLiteral("select the backups (\"Select All\" selects every one) and click on "
                       "\"Restore\"."),
        QStringLiteral("Restored backups leave the list; the others stay, and \"Result\" says "
                       "why."),
        QStringLiteral(""),
        QStringLiteral("*********************************** Verify "
                       "******************************************"),
        QStringLiteral("Tick \"Verify Copies\" to have each copy read back from the backup drive "
                       "and compared "),
        QStringLiteral("with its file before it takes the backup's name. A copy that differs is "
                       "not kept: the old "),
        QStringLiteral("backup stays, the file remains in \"Selected File Box\" and a message "
                       "says why."),
        QStringLiteral(""),
        QStringLiteral("To see whether the backups of the listed files are still the same as the "
                       "files, click on "),
        QStringLiteral("\"Action\" menu, followed by \"Check Backups\". Nothing is copied; "
                       "\"Copied File Details\" "),
        QStringLiteral("shows for each file whether its backup is the same, differs or is "
                       "missing."),
        QStringLiteral(""),
        QStringLiteral(
            "For \"Drag and Drop\" function click on \"Guide\" menu, followed by \"Drag-Drop\", "),
        QStringLiteral("or click the button below."),
    });
}

// Built the same way as the manual guide. Its closing lines point to "Manual Selection" in the
// "Guide" menu, the caption of mnuMSlc, and to the "Manual Selection" button that
// DragDropGuideForm places under its text box.
QString DragAndDropGuideText() {
    // Every line of this list is short, so the text is read as laid out here in the unwrapped
    // guide box.
    return joined({
        QStringLiteral("You can drag files from Windows File Explorer, File Finders, "),
        QStringLiteral("and Windows File Folders into the \"Selected File Box\". "),
        QStringLiteral("Just select the files to be copied, and drag them into "),
        QStringLiteral("the \"Selected File Box\"."),
        QStringLiteral(""),
        QStringLiteral("Dragged files will be displayed inside the \"Selected File Box\"."),
        QStringLiteral("Click on \"View Path Details\" button to display the full path of the "),
        QStringLiteral("files dragged."),
        QStringLiteral(""),
        QStringLiteral("If you want to backup the latest files created or modified, "),
        QStringLiteral("use \"Find\" found by clicking on Windows \"Start\" button."),
        QStringLiteral(""),
        QStringLiteral("In \"Find\", remember to select the proper \"drives!\""),
        QStringLiteral("when searching the files! Use the \"Look in\" function."),
        QStringLiteral(""),
        QStringLiteral("Press \"View Path Details\" button to display the details of "),
        QStringLiteral("the selected files in the \"Selected File Box\"."),
        QStringLiteral(""),
        QStringLiteral("Click on \"Files Selected\" button to proceed."),
        QStringLiteral(""),
        QStringLiteral("Refer to \"Manual Selection\" in \"Guide\" menu for details of "),
        QStringLiteral("the next steps, or click the button below."),
    });
}

} // namespace tarnwick
