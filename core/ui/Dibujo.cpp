#include "Dibujo.h"

#include "core/Globals.h"
#include "platform/suite/Ini.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

namespace ModGlobal {

namespace {

QColor fromVbColour(std::int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(60, 60, 64));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0, 120, 215));
    return palette;
}

} // namespace

void DibujarProgreso(QLabel *cuadro, double porcentaje, std::int32_t color, const QString &leyenda)
{
    if (!cuadro)
        return;
    const double value = std::clamp(porcentaje, 0.0, 100.0);
    const QSize size = cuadro->size().expandedTo(QSize(1, 1));
    // Drawn at the screen's pixel density, so that the text stays sharp on a scaled screen.
    const qreal ratio = cuadro->devicePixelRatioF();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(cuadro->palette().color(QPalette::Base));
    const QColor fill = fromVbColour(color);
    const QRect filled(0, 0, int(size.width() * value / 100.0), size.height());
    const QString text = leyenda + QLatin1Char(' ') + QString::number(qRound(porcentaje)) + QLatin1Char('%');
    QPainter painter(&picture);
    painter.fillRect(filled, fill);
    // The text reads on both parts: over the bar in white or black, whichever the bar's colour
    // leaves readable, over the rest in the box's own text colour.
    painter.setClipRect(QRect(filled.right() + 1, 0, size.width(), size.height()));
    painter.setPen(cuadro->palette().color(QPalette::Text));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    painter.setClipRect(filled);
    painter.setPen(qGray(fill.rgb()) < 128 ? Qt::white : Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    painter.end();
    cuadro->setPixmap(picture);
}

void AplicarSkin(QWidget *formulario)
{
    if (!formulario)
        return;
    const QString style =
        platform::suite::gIni()
            .LeerIni(QStringLiteral("QD000PR.INI"), gClaveEstacion, QStringLiteral("Styles"), QStringLiteral("1"))
            .trimmed();
    if (style != u"1" && style != u"2")
        return;
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        fusion->setParent(formulario);
        formulario->setStyle(fusion);
    }
    if (style == u"2")
        formulario->setPalette(darkPalette());
}

} // namespace ModGlobal
