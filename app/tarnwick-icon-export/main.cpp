#include "ui/app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

// Writes the application icon as tarnwick-32.png and tarnwick-16.png into the folder
// given, for installing it where desktops look for icons.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarnwick-icon-export FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = tarnwick::applicationIcon();
    for (int size : {32, 16}) {
        const QString name = folder.filePath(QStringLiteral("tarnwick-%1.png").arg(size));
        if (!icon.pixmap(size, size).save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
