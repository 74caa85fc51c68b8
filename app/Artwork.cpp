#include "app/Artwork.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Rendered ahead at the sizes window managers, task bars and buttons ask
// for, so that no icon engine plug-in is needed at run time.
QIcon RenderIcon(const QString& strResource)
{
    QSvgRenderer renderer(strResource);
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int nSize : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(nSize, nSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon ApplicationIcon()
{
    return RenderIcon(QStringLiteral(":/kilnmoor.svg"));
}

QIcon PlayIcon()
{
    return RenderIcon(QStringLiteral(":/play.svg"));
}

QIcon StopIcon()
{
    return RenderIcon(QStringLiteral(":/stop.svg"));
}
