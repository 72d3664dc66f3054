#include "platform/drive_table.h"
#include "platform/host_file_services.h"
#include "platform/message_box_service.h"
#include "ui/main_frame.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QString warning;
    tarnwick::DriveTable drives = tarnwick::DriveTable::fromEnvironment(&warning);
    if (!warning.isEmpty())
        std::fprintf(stderr, "tarnwick: %s\n", qPrintable(warning));
    tarnwick::HostFileServices files(std::move(drives));
    tarnwick::MessageBoxService messages;
    tarnwick::MainFrame frame(files, messages);
    messages.setParentWidget(&frame);
    frame.MDIForm_Load();
    return app.exec();
}
