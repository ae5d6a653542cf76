// The article window on a given screen (an offscreen screen of PANTALLA_ANCHO x PANTALLA_ALTO
// pixels at the scale ESCALA): it fits the screen, its commands are in sight and every box
// can be reached.

#include "ArticlesDatabase.h"

#include "articles/ui/FrmArtAlta.h"

#include "tests/core/QtPrint.h"
#include "tests/support/WidgetTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Form = articles::FrmArtAltaModelo;
using articles::ui::FrmArtAlta;

constexpr int kAncho = PANTALLA_ANCHO;
constexpr int kAlto = PANTALLA_ALTO;
constexpr double kEscala = ESCALA;

std::string texto(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

std::string texto(const QSize &s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }

class ArticleWindowOnScreen : public ArticlesDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetAppOnScreen(QSize(kAncho, kAlto), kEscala);
        ArticlesDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        configurar(QStringLiteral("PIVA"), QStringLiteral("21"));
    }
    // The part of a control the operator sees: its rectangle clipped by every parent.
    static QRect aLaVista(const QWidget *w) { return w->visibleRegion().boundingRect(); }
};

TEST_P(ArticleWindowOnScreen, TheFormFitsAndEveryCommandIsInSight)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    const QRect disponible = ventana.screen()->availableGeometry();
    // the screen of the case, in the window's own (scaled) pixels
    ASSERT_NEAR(disponible.width(), kAncho / kEscala, 1);
    ASSERT_NEAR(disponible.height(), kAlto / kEscala, 1);

    // the window, its frame included, lies on the screen, and it could be made smaller still
    EXPECT_TRUE(disponible.contains(ventana.frameGeometry()))
        << texto(ventana.frameGeometry()) << " on " << texto(disponible);
    const QSize menor = ventana.minimumSizeHint();
    EXPECT_LE(menor.width(), disponible.width() - 10);
    EXPECT_LE(menor.height(), disponible.height() - 40);
    EXPECT_LE(ventana.minimumWidth(), disponible.width() - 10);
    EXPECT_LE(ventana.minimumHeight(), disponible.height() - 40);

    // the commands and the picture's buttons are whole in the window, without scrolling
    for (QPushButton *boton : {ventana.CmdAlta, ventana.CmdConsultar, ventana.CmdCancelar, ventana.CmdPegar,
                               ventana.CmdBuscar1, ventana.CmdGoogle, ventana.CmdQuitar1}) {
        SCOPED_TRACE(boton->text().toStdString());
        EXPECT_EQ(aLaVista(boton), boton->rect());
        const QRect enVentana(boton->mapTo(&ventana, QPoint(0, 0)), boton->size());
        EXPECT_TRUE(ventana.rect().contains(enVentana)) << texto(enVentana) << " in " << texto(ventana.rect());
    }
}

// Made as small as it can be, the window still shows every control whole and apart: the
// texts fold, the fields scroll, nothing is drawn over anything else.
TEST_P(ArticleWindowOnScreen, AtItsSmallestNothingOverlaps)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    ventana.resize(ventana.minimumSize());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ventana.size() == ventana.minimumSize(); }))
        << ventana.width() << 'x' << ventana.height();
    ventana.layout()->activate();
    const QList<QWidget *> controles = {
        ventana.Label1,       ventana.Label3,      ventana.Label2,    ventana.areaDeCampos, ventana.PicLogo,
        ventana.CmdPegar,     ventana.CmdBuscar1,  ventana.CmdGoogle, ventana.CmdQuitar1,   ventana.CmdAlta,
        ventana.CmdConsultar, ventana.CmdCancelar, ventana.LblProceso};
    for (QWidget *a : controles) {
        SCOPED_TRACE(a->objectName().toStdString() + " " + texto(a->geometry()));
        EXPECT_TRUE(ventana.rect().contains(QRect(a->mapTo(&ventana, QPoint(0, 0)), a->size())));
        EXPECT_GE(a->height(), std::min(a->minimumSizeHint().height(), a->maximumHeight()));
        for (QWidget *b : controles) {
            if (a != b && a->parentWidget() == b->parentWidget()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
            }
        }
    }
}

// Whatever does not fit scrolls: a box or button in the fields' area is brought into sight
// when it gets the focus, by Tab or by Enter.
TEST_P(ArticleWindowOnScreen, EveryBoxComesIntoSightWithTheFocus)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    QList<QWidget *> controles{ventana.CmdMaestro, ventana.ChkFields[0]};
    for (QLineEdit *caja : std::as_const(ventana.txtFields)) {
        if (caja->isVisible())
            controles << caja;
    }
    for (QWidget *control : std::as_const(controles)) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_EQ(aLaVista(control), control->rect());
    }
    // Enter from the bar code down to "[F2] Grabar": each box is in sight when it is reached
    ventana.txtFields[Form::kCodigo]->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(ventana.txtFields[Form::kCodigo], QStringLiteral("779"));
    for (int paso = 0; paso < 20 && QApplication::focusWidget() != ventana.CmdAlta; ++paso) {
        QWidget *enfocado = QApplication::focusWidget();
        ASSERT_NE(enfocado, nullptr);
        EXPECT_EQ(aLaVista(enfocado), enfocado->rect()) << enfocado->objectName().toStdString();
        QTest::keyClick(enfocado, Qt::Key_Return);
    }
    EXPECT_EQ(QApplication::focusWidget(), ventana.CmdAlta);
}

// On a screen with room enough the form shows whole, nothing to scroll.
TEST_P(ArticleWindowOnScreen, WithRoomEnoughNothingScrolls)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    const QSize natural = ventana.sizeHint();
    const QRect disponible = ventana.screen()->availableGeometry();
    if (natural.width() > disponible.width() - 10 || natural.height() > disponible.height() - 40)
        GTEST_SKIP() << "the screen is smaller than the form's natural size " << texto(natural);
    EXPECT_FALSE(ventana.areaDeCampos->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(ventana.areaDeCampos->verticalScrollBar()->isVisible());
}

IMAESTROS_DATABASE_TESTS(ArticleWindowOnScreen);

} // namespace
