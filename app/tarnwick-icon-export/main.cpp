#include "ui/app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

// Redraws the application icon as tarnwick-<size>.png in the folder given, for the copies
// kept in packaging/icons. The 16 and 32 pixel pictures are the windows' own; the larger
// ones are the 32 pixel picture scaled up without smoothing, so that its pixels stay sharp.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarnwick-icon-export FOLDER\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = tarnwick::applicationIcon();
    const QImage drawn = icon.pixmap(32, 32).toImage();
    for (int size : {16, 32, 48, 64, 128}) {
        const QImage image =
            size == 16 ? icon.pixmap(16, 16).toImage()
                       : drawn.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString name = folder.filePath(QStringLiteral("tarnwick-%1.png").arg(size));
        if (!image.save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
