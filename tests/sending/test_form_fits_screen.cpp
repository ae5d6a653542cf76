// The sending form on a small screen. This file is built once per screen: 1024x768 at scale
// 1 and 1280x900 at scale 1.5 (the screen of the offscreen platform is set before the
// application starts). The form fits, its commands are on it, what is below them can be
// reached, its folder tree shows several rows and its bar's percentage can be read.

#include "SendingDatabase.h"

#include "tests/core/QtPrint.h"
#include "tests/support/WidgetTest.h"

#include "sending/ui/FrmEnvioIMaestros.h"

#include "core/ui/Dibujo.h"
#include "toolbar/ui/UtilNet.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#ifndef IMAESTROS_PANTALLA_ANCHO
#define IMAESTROS_PANTALLA_ANCHO 1024
#define IMAESTROS_PANTALLA_ALTO 768
#define IMAESTROS_ESCALA "1"
#endif

namespace {

const QSize kPantalla(IMAESTROS_PANTALLA_ANCHO, IMAESTROS_PANTALLA_ALTO);
const double kEscala = QByteArray(IMAESTROS_ESCALA).toDouble();

// How much of the screen the operator sees: its free area less a window manager's frame.
QSize lugarParaVentana(const QWidget &ventana) { return ventana.screen()->availableGeometry().size() - QSize(10, 40); }

bool dentroDe(const QWidget &formulario, const QWidget *control)
{
    return control->isVisible()
        && formulario.rect().contains(QRect(control->mapTo(&formulario, QPoint(0, 0)), control->size()));
}

class FormularioEnPantalla : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetAppOnScreen(kPantalla, kEscala);
        SuiteDatabaseTest::SetUp();
    }
    void mostrar(FrmEnvioIMaestros &form)
    {
        ASSERT_FALSE(form.Form_Load(false));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QScrollArea *contenido(FrmEnvioIMaestros &form)
    {
        return form.findChild<QScrollArea *>(QStringLiteral("contenido"));
    }
};

TEST_P(FormularioEnPantalla, TheFormFitsTheScreenWithEveryCommandAndTheLogInSight)
{
    FrmEnvioIMaestros form;
    mostrar(form);
    // The platform gives the screen under test, in the scale's logical pixels.
    const QRect pantalla = form.screen()->geometry();
    ASSERT_EQ(pantalla.size(), (QSizeF(kPantalla) / kEscala).toSize());

    const QSize lugar = lugarParaVentana(form);
    EXPECT_LE(form.width(), lugar.width());
    EXPECT_LE(form.height(), lugar.height());
    EXPECT_TRUE(pantalla.contains(form.geometry()));
    for (QAction *accion : form.UtilNet1->toolBar()->actions())
        EXPECT_TRUE(dentroDe(form, form.UtilNet1->toolBar()->widgetForAction(accion)))
            << accion->toolTip().toStdString();
    // Nothing to scroll: the status line and the list of tables are in sight.
    QScrollArea *area = contenido(form);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(dentroDe(form, form.lblActualizando));
    EXPECT_TRUE(dentroDe(form, form.txtLog));
    EXPECT_GE(form.txtLog->viewport()->height(), 3 * form.txtLog->fontMetrics().lineSpacing());
    // The folder tree shows several folders at once.
    EXPECT_GE(form.Dir1->viewport()->height(), 6 * form.Dir1->fontMetrics().lineSpacing());
}

// Made smaller than its contents, the form keeps its toolbar whole and scrolls the rest.
TEST_P(FormularioEnPantalla, ASmallerFormScrollsBelowItsToolbar)
{
    FrmEnvioIMaestros form;
    mostrar(form);
    EXPECT_LE(form.minimumSizeHint().height(), lugarParaVentana(form).height() / 2);
    form.resize(form.width(), form.UtilNet1->height() + 120);
    QTest::qWait(0);
    EXPECT_EQ(form.height(), form.UtilNet1->height() + 120);
    for (QAction *accion : form.UtilNet1->toolBar()->actions())
        EXPECT_TRUE(dentroDe(form, form.UtilNet1->toolBar()->widgetForAction(accion)))
            << accion->toolTip().toStdString();
    QScrollArea *area = contenido(form);
    ASSERT_NE(area, nullptr);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // The operator scrolls down to the list of tables.
    area->widget()->setFocus();
    QTest::keyClick(area->verticalScrollBar(), Qt::Key_End);
    const QRect log(form.txtLog->mapTo(area->viewport(), QPoint(0, 0)), form.txtLog->size());
    EXPECT_TRUE(area->viewport()->rect().intersects(log));
}

IMAESTROS_DATABASE_TESTS(FormularioEnPantalla);

// The bar's percentage reads over the blue bar (white there) and beside it (the box's text
// colour), drawn at the screen's pixel density.
TEST(BarraDeAvance, ThePercentageReadsOnAndBesideTheBar)
{
    testsupport::widgetAppOnScreen(kPantalla, kEscala);
    QLabel barra;
    barra.resize(200, 24);
    barra.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barra));
    const QColor azul(0, 0, 255);
    const auto colores = [&](double porcentaje) {
        ModGlobal::DibujarProgreso(&barra, porcentaje, 0xFF0000, QString());
        const QImage imagen = barra.pixmap().toImage();
        EXPECT_EQ(imagen.width(), qRound(200 * barra.devicePixelRatioF()));
        QSet<QRgb> vistos;
        for (int x = 0; x < imagen.width(); ++x)
            for (int y = 0; y < imagen.height(); ++y)
                vistos.insert(imagen.pixel(x, y));
        return vistos;
    };
    const QSet<QRgb> lleno = colores(100);
    EXPECT_TRUE(lleno.contains(azul.rgb()));
    EXPECT_TRUE(lleno.contains(QColor(Qt::white).rgb())) << "white text on the blue bar";
    const QSet<QRgb> vacio = colores(0);
    EXPECT_FALSE(vacio.contains(azul.rgb()));
    EXPECT_TRUE(vacio.contains(barra.palette().color(QPalette::Text).rgb())) << "the box's text colour beside it";
}

} // namespace
