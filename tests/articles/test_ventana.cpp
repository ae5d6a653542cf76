// The article window, offscreen: an operator types a bar code, a description and a price
// and presses F2.

#include "ArticlesDatabase.h"

#include "tests/support/RunWhen.h"
#include "tests/support/WidgetTest.h"

#include "articles/ui/Anfitrion.h"
#include "articles/ui/FrmArtAlta.h"

#include "tests/core/QtPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Form = articles::FrmArtAltaModelo;
using articles::ui::FrmArtAlta;

class ArticleWindow : public ArticlesDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetApp();
        ArticlesDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        configurar(QStringLiteral("PIVA"), QStringLiteral("21"));
        lista(QStringLiteral("1"), QStringLiteral("Mayorista"));
    }
};

TEST_P(ArticleWindow, TypingAndF2RegisterTheArticle)
{
    FrmArtAlta ventana;
    ventana.modelo().pIdLista = QStringLiteral("1");
    testsupport::showActive(ventana);
    EXPECT_EQ(QApplication::focusWidget(), ventana.txtFields[Form::kCodigo]);
    EXPECT_TRUE(ventana.Label1->isVisible());

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7791234567890"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // without the master-article service the description comes right after the bar code
    ASSERT_EQ(QApplication::focusWidget(), ventana.txtFields[Form::kDescripcion]);
    EXPECT_TRUE(ventana.LblProceso->text().startsWith(QStringLiteral("NO ESTA CONFIGURADO")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Galletitas D'Agostino"));
    ventana.txtFields[Form::kPrecio]->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123,45"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

    EXPECT_TRUE(ventana.modelo().pAceptar);
    EXPECT_FALSE(ventana.isVisible()); // the host's modal display ends
    EXPECT_EQ(fila(QStringLiteral("SELECT IdArticulo, CodigoBarra, Descripcion, Precio1 FROM V_MA_ARTICULOS")),
              pad(QStringLiteral("1"), 25) + QLatin1Char('|') + pad(QStringLiteral("7791234567890"), 25)
                  + QStringLiteral("|Galletitas D'Agostino|123,45"));
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Precio1 FROM V_MA_PRECIOS")), QStringLiteral("   1|123,45"));
    EXPECT_EQ(ventana.modelo().CodArtNuevo, pad(QStringLiteral("1"), 25));
    EXPECT_EQ(ventana.txtFields[Form::kCodigo]->text(), QString()); // ready for another
}

TEST_P(ArticleWindow, EscapeCancelsAndAStoredArticleCanBeChanged)
{
    articulo(QStringLiteral("5"), QStringLiteral("779"), QStringLiteral("Yerba"));
    FrmArtAlta ventana;
    ventana.modelo().DesdeConsulta = true;
    ventana.modelo().CodArtNuevo = QStringLiteral(" 779 ");
    ventana.PonerCodigo();
    testsupport::showActive(ventana);
    EXPECT_FALSE(ventana.Label1->isVisible());
    EXPECT_EQ(ventana.txtFields[Form::kCodigo]->text(), QStringLiteral("779"));
    QTest::keyClick(ventana.txtFields[Form::kCodigo], Qt::Key_Return);
    EXPECT_EQ(ventana.txtFields[Form::kDescripcion]->text(), QStringLiteral("Yerba"));
    ventana.txtFields[Form::kDescripcion]->setFocus();
    ventana.txtFields[Form::kDescripcion]->selectAll();
    QTest::keyClicks(ventana.txtFields[Form::kDescripcion], QStringLiteral("Yerba mate"));
    QTest::mouseClick(ventana.CmdAlta, Qt::LeftButton);
    EXPECT_TRUE(ventana.isVisible()); // stays open for the next article
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")), QStringLiteral("Yerba mate"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_FALSE(ventana.modelo().pAceptar);
}

// A program of the suite opens the form with its command line and reads the public variables.
TEST_P(ArticleWindow, AHostOpensItFromTheCommandLine)
{
    using articles::ui::PedidoAlta;
    const QString linea = QStringLiteral("@server=!x; @dbname=y; @Menu=frmartalta; @Lista=3; @Codigo= 779 ; "
                                         "@DesdeConsulta=si");
    ASSERT_TRUE(PedidoAlta::pedido(linea));
    EXPECT_FALSE(PedidoAlta::pedido(QStringLiteral("@Menu=Otro")));
    const PedidoAlta pedido = PedidoAlta::desdeLinea(linea);
    EXPECT_EQ(pedido.lista, QStringLiteral("3"));
    EXPECT_EQ(pedido.codigo, QStringLiteral("779"));
    EXPECT_TRUE(pedido.desdeConsulta);

    articulo(QStringLiteral("5"), QStringLiteral("779"), QStringLiteral("Yerba"));
    const testsupport::WhenModal<FrmArtAlta> operador([](FrmArtAlta &ventana) {
        EXPECT_EQ(ventana.txtFields[Form::kCodigo]->text(), QStringLiteral("779"));
        EXPECT_EQ(ventana.modelo().pIdLista, QStringLiteral("3"));
        QTest::keyClick(ventana.txtFields[Form::kCodigo], Qt::Key_Return); // shows the stored article
        QTest::keyClick(ventana.txtFields[Form::kDescripcion], Qt::Key_Escape);
    });
    const articles::ui::RespuestaAlta respuesta = articles::ui::MostrarAltaArticulos(pedido);
    EXPECT_TRUE(operador.ran());
    EXPECT_FALSE(respuesta.pAceptar);
    EXPECT_EQ(respuesta.texto(),
              QStringLiteral("pAceptar=NO\nCodArtNuevo=") + pad(QStringLiteral("5"), 25) + QLatin1Char('\n'));
}

// The text a box can show, in pixels: its width less the frame the style draws and the two
// pixels of inner margin on each side that QLineEdit keeps.
int anchoVisible(const QLineEdit *caja)
{
    const int marco = caja->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, caja);
    const QMargins tm = caja->textMargins();
    return caja->contentsRect().width() - 2 * marco - 2 * 2 - tm.left() - tm.right();
}

// Every box shows its whole value at its field's size: a bar code of 25 characters (a
// 13-digit one typed), an amount of 15 (1.234.567,89 typed).
TEST_P(ArticleWindow, EveryBoxShowsItsValueWhole)
{
    configurar(QStringLiteral("PIVAREC"), QStringLiteral("10.5"));
    cuenta(QStringLiteral("PROV1"), QStringLiteral("P1"), QStringLiteral("Proveedor Uno"), QStringLiteral("PR"));
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    const QString barras = QStringLiteral("7790001000012");
    const QString importe = QStringLiteral("1.234.567,89");
    const struct {
        int caja;
        QString tecleado;
        QString mayor; // the largest value of the field's size
    } casos[] = {
        {Form::kCodigo, barras, QString(25, QLatin1Char('9'))},
        {Form::kIdArticulo, barras, QString(25, QLatin1Char('9'))},
        {Form::kCodigoArtProveedor, barras, QString(25, QLatin1Char('9'))},
        {Form::kCosto, importe, QString(15, QLatin1Char('9'))},
        {Form::kPrecio, importe, QString(15, QLatin1Char('9'))},
        {Form::kUtl_P1, importe, QString(15, QLatin1Char('9'))},
        {Form::kTasaIVA, QStringLiteral("10,5"), QString(15, QLatin1Char('9'))},
        {Form::kCuentaProveedor, QStringLiteral("PROV1"), QString(15, QLatin1Char('9'))},
        {Form::kIdUnidad, QStringLiteral("UN"), QString(4, QLatin1Char('9'))},
        {Form::kIdRubro, QStringLiteral("10"), QString(4, QLatin1Char('9'))},
        {Form::kIdTipo, QStringLiteral("20"), QString(4, QLatin1Char('9'))},
    };
    for (const auto &c : casos) {
        QLineEdit *caja = ventana.txtFields[c.caja];
        SCOPED_TRACE(caja->objectName().toStdString());
        ASSERT_TRUE(caja->isVisible());
        QTest::mouseClick(caja, Qt::LeftButton);
        caja->selectAll();
        QTest::keyClicks(caja, c.tecleado);
        ASSERT_EQ(caja->text(), c.tecleado);
        for (const QString &valor : {c.tecleado, c.mayor})
            EXPECT_LE(caja->fontMetrics().horizontalAdvance(valor), anchoVisible(caja)) << valor.toStdString();
    }
}

// However the focus moves (Tab, a click, Enter, another window in between), only the box that
// has it is cyan.
TEST_P(ArticleWindow, OnlyTheFocusedBoxIsColoured)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    const QColor cian(0, 255, 255);
    const auto coloreadas = [&] {
        QList<QLineEdit *> cajas;
        for (QLineEdit *caja : std::as_const(ventana.txtFields)) {
            if (caja->palette().color(QPalette::Base) == cian)
                cajas << caja;
        }
        return cajas;
    };
    const auto soloLaEnfocada = [&](const char *paso) {
        auto *enfocada = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        const bool esCaja = ventana.txtFields.contains(enfocada);
        EXPECT_EQ(coloreadas(), esCaja ? QList<QLineEdit *>{enfocada} : QList<QLineEdit *>{}) << paso;
    };
    soloLaEnfocada("shown");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    soloLaEnfocada("tab");
    QTest::mouseClick(ventana.txtFields[Form::kCosto], Qt::LeftButton);
    soloLaEnfocada("click");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("100"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    soloLaEnfocada("enter");

    // another window takes the activation; meanwhile the focus inside the form moves
    QWidget otra;
    ASSERT_NO_FATAL_FAILURE(testsupport::showActive(otra));
    ventana.txtFields[Form::kPrecio]->setFocus();
    QApplication::setActiveWindow(&ventana);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    ASSERT_EQ(QApplication::focusWidget(), ventana.txtFields[Form::kPrecio]);
    soloLaEnfocada("back from another window");
    QTest::mouseClick(ventana.TxtDesc[0], Qt::LeftButton);
    soloLaEnfocada("a description box");
}

// Letters in an amount box: the form says which box wants a number and keeps the focus there,
// whether the box is left with Tab or confirmed with Enter.
TEST_P(ArticleWindow, LettersInAnAmountAreToldAndKeepTheFocus)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    QLineEdit *costo = ventana.txtFields[Form::kCosto];
    QTest::mouseClick(costo, Qt::LeftButton);
    QTest::keyClicks(costo, QStringLiteral("12 pesos"));
    operatorScript().expect(QStringLiteral("Costo debe ser un número, por ejemplo 1.234,56."), platform::vbOK);
    QTest::keyClick(costo, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == costo; }));
    EXPECT_EQ(operatorScript().asked().last().title, QStringLiteral("Aviso al operador..."));

    QLineEdit *precio = ventana.txtFields[Form::kPrecio];
    costo->selectAll();
    QTest::keyClicks(costo, QStringLiteral("10"));
    QTest::mouseClick(precio, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), precio);
    QTest::keyClicks(precio, QStringLiteral("doce"));
    operatorScript().expect(QStringLiteral("Precio de venta debe ser un número"), platform::vbOK);
    QTest::keyClick(precio, Qt::Key_Return);
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), precio);
}

// With every code empty, Tab visits each box the operator may fill, in reading order.
TEST_P(ArticleWindow, TabReachesEveryBoxInReadingOrder)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    const QList<QWidget *> esperado = {ventana.txtFields[Form::kCodigo],
                                       ventana.txtFields[Form::kDescripcion],
                                       ventana.txtFields[Form::kTasaIVA],
                                       ventana.ChkFields[0],
                                       ventana.CmdMaestro,
                                       ventana.txtFields[Form::kCosto],
                                       ventana.txtFields[Form::kUtl_P1],
                                       ventana.txtFields[Form::kIdArticulo],
                                       ventana.txtFields[Form::kPrecio],
                                       ventana.txtFields[Form::kIdUnidad],
                                       ventana.TxtDesc[2],
                                       ventana.txtFields[Form::kIdRubro],
                                       ventana.TxtDesc[0],
                                       ventana.txtFields[Form::kIdTipo],
                                       ventana.TxtDesc[1],
                                       ventana.txtFields[Form::kCuentaProveedor],
                                       ventana.txtFields[Form::kCodigoArtProveedor],
                                       ventana.CmdPegar,
                                       ventana.CmdBuscar1,
                                       ventana.CmdGoogle,
                                       ventana.CmdQuitar1,
                                       ventana.CmdAlta,
                                       ventana.CmdConsultar,
                                       ventana.CmdCancelar,
                                       ventana.txtFields[Form::kCodigo]};
    QList<QWidget *> visitado{QApplication::focusWidget()};
    while (visitado.size() < esperado.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(1);
        visitado << QApplication::focusWidget();
    }
    QStringList nombres;
    for (QWidget *w : std::as_const(visitado))
        nombres << (w ? w->objectName() + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className())
                      : QStringLiteral("none"));
    EXPECT_EQ(visitado, esperado) << nombres.join(QStringLiteral(", ")).toStdString();
}

// The mark of the control that has the focus: cyan, whether it is a box, the exempt box or a
// button, and whichever way the focus came (Enter, Tab, a click).
bool marcado(QWidget *w)
{
    const QColor cian(0, 255, 255);
    if (qobject_cast<QLineEdit *>(w))
        return w->palette().color(QPalette::Base) == cian;
    if (qobject_cast<QPushButton *>(w))
        return w->palette().color(QPalette::Button) == cian;
    // the exempt box: its background as the window draws it
    QWidget *ventana = w->window();
    const QPoint esquina = w->mapTo(ventana, QPoint(1, 1));
    return ventana->grab(QRect(esquina, QSize(1, 1))).toImage().pixelColor(0, 0) == cian;
}

// An operator types the whole article pressing Enter after each value, from the bar code down
// to "[F2] Grabar", and Enter there saves: every value lands in its box and is stored. A
// missing unit sends the focus to its description box, and Enter there goes on.
TEST_P(ArticleWindow, EnterCarriesEveryValueToTheStoredArticle)
{
    rubro(QStringLiteral("  10"), QStringLiteral("Bebidas"));
    tipo(QStringLiteral("  20"), QStringLiteral("Marca X"));
    cuenta(QStringLiteral("PROV1"), QStringLiteral("P1"), QStringLiteral("Proveedor Uno"), QStringLiteral("PR"));
    FrmArtAlta ventana;
    ventana.modelo().pIdLista = QStringLiteral("1");
    testsupport::showActive(ventana);
    const struct {
        QWidget *control;
        const char *tecleado;
        const char *muestra; // what the box shows before the operator types
    } pasos[] = {
        {ventana.txtFields[Form::kCodigo], "7791234567890", ""},
        {ventana.txtFields[Form::kDescripcion], "Galletitas", ""},
        {ventana.txtFields[Form::kTasaIVA], "21", "21"},
        {ventana.txtFields[Form::kCosto], "10", ""},
        {ventana.txtFields[Form::kUtl_P1], "30", ""},
        {ventana.txtFields[Form::kIdArticulo], "", ""},
        {ventana.txtFields[Form::kPrecio], "", "13,00"},
        {ventana.txtFields[Form::kIdUnidad], "BO", ""},
        {ventana.TxtDesc[2], "Bolsa", ""},
        {ventana.txtFields[Form::kIdRubro], "10", ""},
        {ventana.txtFields[Form::kIdTipo], "20", ""},
        {ventana.txtFields[Form::kCuentaProveedor], "PROV1", ""},
        {ventana.txtFields[Form::kCodigoArtProveedor], "A-1", ""},
        {ventana.CmdAlta, "", nullptr},
    };
    for (const auto &paso : pasos) {
        QWidget *enfocado = QApplication::focusWidget();
        ASSERT_EQ(enfocado, paso.control) << "expected " << paso.control->objectName().toStdString() << ", is "
                                          << (enfocado ? enfocado->objectName().toStdString() : "none");
        SCOPED_TRACE(enfocado->objectName().toStdString());
        EXPECT_TRUE(marcado(enfocado));
        // what the operator types replaces what the box shows
        if (auto *caja = qobject_cast<QLineEdit *>(enfocado)) {
            EXPECT_EQ(caja->text(), QString::fromUtf8(paso.muestra));
            EXPECT_EQ(caja->selectedText(), caja->text());
        }
        QTest::keyClicks(enfocado, QString::fromUtf8(paso.tecleado));
        QTest::keyClick(enfocado, Qt::Key_Return);
    }
    EXPECT_EQ(operatorScript().pending(), 0);
    ASSERT_FALSE(ventana.isVisible()); // Enter on "[F2] Grabar" saved, and the form ends
    EXPECT_TRUE(ventana.modelo().pAceptar);
    EXPECT_EQ(fila(QStringLiteral("SELECT CodigoBarra, Descripcion, Costo, Precio1, IdRubro, IdTipo, CuentaProveedor, "
                                  "CodigoArtProveedor FROM V_MA_ARTICULOS")),
              QStringList({pad(QStringLiteral("7791234567890"), 25), QStringLiteral("Galletitas"), QStringLiteral("10"),
                           QStringLiteral("13"), QStringLiteral("  10"), QStringLiteral("  20"),
                           QStringLiteral("PROV1"), pad(QStringLiteral("A-1"), 25)})
                  .join(QLatin1Char('|')));
    EXPECT_EQ(scalar(QStringLiteral("SELECT u.Descripcion FROM V_TA_UNIDAD u JOIN V_MA_ARTICULOS a "
                                    "ON a.IdUnidad = u.IdUnidad")),
              QStringLiteral("Bolsa"));
    EXPECT_EQ(fila(QStringLiteral("SELECT IdLista, Precio1 FROM V_MA_PRECIOS")), QStringLiteral("   1|13"));
}

// The exempt box and the buttons show the focus too; Enter on the exempt box moves on to the
// cost, Space ticks it in sight, and Enter on a button presses it.
TEST_P(ArticleWindow, TheExemptBoxAndTheButtonsShowTheFocus)
{
    FrmArtAlta ventana;
    testsupport::showActive(ventana);
    QCheckBox *exento = ventana.ChkFields[0];
    QTest::mouseClick(ventana.txtFields[Form::kTasaIVA], Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), exento);
    EXPECT_TRUE(marcado(exento));
    EXPECT_FALSE(marcado(ventana.txtFields[Form::kTasaIVA]));
    QTest::keyClick(exento, Qt::Key_Space);
    EXPECT_NE(exento->checkState(), Qt::Unchecked);
    EXPECT_NE(ventana.modelo().ChkExento, articles::Marca::Unchecked);
    EXPECT_TRUE(marcado(exento));
    QTest::keyClick(exento, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), ventana.txtFields[Form::kCosto]);
    EXPECT_FALSE(marcado(exento));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
    EXPECT_EQ(ventana.txtFields[Form::kCosto]->text(), QStringLiteral("10"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab); // back past the exempt box
    ASSERT_EQ(QApplication::focusWidget(), ventana.CmdMaestro);
    EXPECT_TRUE(marcado(ventana.CmdMaestro));
    QTest::mouseClick(ventana.TxtDesc[2], Qt::LeftButton);
    EXPECT_TRUE(marcado(ventana.TxtDesc[2]));
    EXPECT_FALSE(marcado(ventana.CmdMaestro));

    ventana.CmdCancelar->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(marcado(ventana.CmdCancelar));
    QTest::keyClick(ventana.CmdCancelar, Qt::Key_Return);
    EXPECT_FALSE(ventana.isVisible());
    EXPECT_FALSE(ventana.modelo().pAceptar);
}

// A cost or a price below zero is refused as letters are: the message names the box, the
// focus stays, the markup keeps what price and cost give, and F2 stores nothing.
TEST_P(ArticleWindow, ANegativeCostOrPriceIsRefused)
{
    const struct {
        int caja;
        const char *valor;
        const char *mensaje;
    } casos[] = {
        {Form::kPrecio, "-5", "Precio de venta no puede ser negativo"},
        {Form::kCosto, "-0,01", "Costo no puede ser negativo"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensaje);
        FrmArtAlta ventana;
        ventana.modelo().pIdLista = QStringLiteral("1");
        testsupport::showActive(ventana);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7791234567890"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Galletitas"));
        QTest::mouseClick(ventana.txtFields[Form::kCosto], Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(ventana.txtFields[Form::kPrecio]->text(), QStringLiteral("13,00"));

        QLineEdit *caja = ventana.txtFields[c.caja];
        QTest::keyClicks(ventana.txtFields[Form::kDescripcion], QStringLiteral("Yerba")); // F2 saves it
        QTest::mouseClick(caja, Qt::LeftButton);
        caja->selectAll();
        QTest::keyClicks(caja, QString::fromUtf8(c.valor));
        operatorScript().expect(QString::fromUtf8(c.mensaje), platform::vbOK);
        QTest::keyClick(caja, Qt::Key_Return);
        EXPECT_EQ(operatorScript().pending(), 0);
        EXPECT_EQ(QApplication::focusWidget(), caja);
        EXPECT_EQ(ventana.txtFields[Form::kUtl_P1]->text(), QStringLiteral("30"));
        EXPECT_EQ(ventana.txtFields[Form::kPrecio]->text(),
                  c.caja == Form::kPrecio ? QStringLiteral("-5") : QStringLiteral("13,00"));

        operatorScript().expect(QString::fromUtf8(c.mensaje), platform::vbOK);
        QTest::keyClick(caja, Qt::Key_F2);
        EXPECT_EQ(operatorScript().pending(), 0);
        EXPECT_TRUE(ventana.isVisible());
        EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 0);
        EXPECT_EQ(count(QStringLiteral("MA_PRECIOS")), 0);
        ventana.hide();
    }
}

// A refused amount keeps the focus with its text selected, whether the box was confirmed with
// Enter or left with Tab, and so does a rate not enabled on Enter or F2: what the operator types next
// replaces it instead of being appended. The message is a window of its own, as on the
// desktop: the form is active again only after the form has put the focus back.
TEST_P(ArticleWindow, WhatIsTypedAfterARefusalReplacesTheRefusedValue)
{
    platform::ScopedOperator enVentana(std::make_shared<testsupport::OperatorInAWindow>(operatorScript()));
    const struct {
        const char *nombre;
        int caja;
        const char *valor;
        const char *mensaje;
        Qt::Key tecla;
    } casos[] = {
        {"letters, Enter", Form::kCosto, "12 pesos", "Costo debe ser un número", Qt::Key_Return},
        {"letters, Tab", Form::kCosto, "12 pesos", "Costo debe ser un número", Qt::Key_Tab},
        {"below zero, Enter", Form::kPrecio, "-5", "Precio de venta no puede ser negativo", Qt::Key_Return},
        {"below zero, Tab", Form::kPrecio, "-5", "Precio de venta no puede ser negativo", Qt::Key_Tab},
        {"a rate not enabled, Enter", Form::kTasaIVA, "99", "Alicuota de IVA no habilitada", Qt::Key_Return},
        {"a rate not enabled, F2", Form::kTasaIVA, "99", "Alicuota de IVA no habilitada", Qt::Key_F2},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        FrmArtAlta ventana;
        testsupport::showActive(ventana);
        QLineEdit *caja = ventana.txtFields[c.caja];
        QTest::keyClicks(ventana.txtFields[Form::kDescripcion], QStringLiteral("Yerba")); // F2 saves it
        QTest::mouseClick(caja, Qt::LeftButton);
        caja->selectAll();
        QTest::keyClicks(caja, QString::fromUtf8(c.valor));
        operatorScript().expect(QString::fromUtf8(c.mensaje), platform::vbOK);
        QTest::keyClick(caja, c.tecla);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ventana.isActiveWindow(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == caja; }));
        EXPECT_EQ(operatorScript().pending(), 0);
        EXPECT_EQ(caja->selectedText(), QString::fromUtf8(c.valor));

        const QString aceptado = c.caja == Form::kTasaIVA ? QStringLiteral("21") : QStringLiteral("14");
        QTest::keyClicks(caja, aceptado);
        EXPECT_EQ(caja->text(), aceptado);
        QTest::keyClick(caja, Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), caja); // accepted: Enter moved on
        ventana.hide();
    }
}

// The banner "Articulo inexistente" shows only while no stored article is shown.
TEST_P(ArticleWindow, TheBannerAgreesWithTheArticleShown)
{
    articulo(QStringLiteral("5"), QStringLiteral("779"), QStringLiteral("Yerba"));
    FrmArtAlta ventana;
    ventana.modelo().CodArtNuevo = QStringLiteral("779");
    ventana.PonerCodigo();
    testsupport::showActive(ventana);
    EXPECT_TRUE(ventana.Label1->isVisible());
    QTest::keyClick(ventana.txtFields[Form::kCodigo], Qt::Key_Return);
    EXPECT_EQ(ventana.LblProceso->text(), QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
    EXPECT_FALSE(ventana.Label1->isVisible());

    QLineEdit *codigo = ventana.txtFields[Form::kCodigo];
    QTest::mouseClick(codigo, Qt::LeftButton);
    codigo->selectAll();
    QTest::keyClicks(codigo, QStringLiteral("7790000000000"));
    QTest::keyClick(codigo, Qt::Key_Return);
    EXPECT_TRUE(ventana.Label1->isVisible());
}

// Presses Enter until the focus reaches `destino` (at most 20 times); every box the focus
// lands on on the way has its whole text selected, padding and all.
void enterHasta(QWidget *destino)
{
    for (int i = 0; i < 20 && QApplication::focusWidget() != destino; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (auto *caja = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
            EXPECT_EQ(caja->selectedText(), caja->text()) << caja->objectName().toStdString();
        }
    }
    ASSERT_EQ(QApplication::focusWidget(), destino);
}

// A stored article opened from the lookup, walked with Enter and saved unchanged keeps its
// codes: no lookup value is made again, whatever its descriptions hold. Enter onto a code
// padded to the right selects it whole, so the code typed there replaces it.
TEST_P(ArticleWindow, AnUnchangedArticleSavesToTheSameRow)
{
    const QString cafe = QStringLiteral("Café d'Oro, 500 g \"2\"");
    unidad(QStringLiteral("   2"), cafe);
    rubro(QStringLiteral("   2"), cafe);
    tipo(QStringLiteral("   2"), cafe);
    unidad(QStringLiteral("   3"), QStringLiteral("Caja"));
    articulo(QStringLiteral("1013"), QStringLiteral("7790000001013"), cafe);
    exec(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '   2', IdRubro = '   2', IdTipo = '   2', TasaIVA = 21, "
                        "Costo = 10, Precio1 = 12.1"));
    const QString columnas = QStringLiteral("SELECT Descripcion, IdUnidad, IdRubro, IdTipo, TasaIVA, Costo, Precio1, "
                                            "Exento FROM V_MA_ARTICULOS");
    const QString antes = fila(columnas);
    const auto lookups = [this] {
        return fila(QStringLiteral("SELECT (SELECT COUNT(*) FROM V_TA_UNIDAD), (SELECT COUNT(*) FROM V_TA_RUBROS), "
                                   "(SELECT COUNT(*) FROM V_TA_TIPOARTICULO), (SELECT MIN(Descripcion) FROM "
                                   "V_TA_RUBROS)"));
    };
    const QString lookupsAntes = lookups();
    FrmArtAlta ventana;
    ventana.modelo().DesdeConsulta = true;
    ventana.modelo().CodArtNuevo = QStringLiteral("7790000001013");
    ventana.PonerCodigo();
    testsupport::showActive(ventana);
    QLineEdit *unidadCaja = ventana.txtFields[Form::kIdUnidad];
    QLineEdit *codigo = ventana.txtFields[Form::kCodigo];
    const auto mostrar = [&] { // each save leaves the form ready for another bar code
        codigo->setFocus();
        codigo->selectAll();
        QTest::keyClicks(codigo, QStringLiteral("7790000001013"));
        enterHasta(unidadCaja);
    };
    for (int vez = 0; vez < 2; ++vez) {
        mostrar();
        EXPECT_EQ(unidadCaja->text(), QStringLiteral("   2"));
        QTest::keyClick(unidadCaja, Qt::Key_F2);
        ASSERT_FALSE(ventana.modelo().error());
        EXPECT_EQ(fila(columnas), antes) << "save " << vez;
        EXPECT_EQ(lookups(), lookupsAntes) << "save " << vez;
    }

    mostrar();
    QTest::keyClicks(unidadCaja, QStringLiteral("3"));
    EXPECT_EQ(unidadCaja->text(), QStringLiteral("3"));
    QTest::keyClick(unidadCaja, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_FALSE(ventana.modelo().error());
    EXPECT_EQ(scalar(QStringLiteral("SELECT IdUnidad FROM V_MA_ARTICULOS")), QStringLiteral("   3"));
    EXPECT_EQ(lookups(), lookupsAntes);
}

// What the operator ticks and types is stored: the exempt flag and the rate of a new
// article, and the flag of an update, as the stored article shows it again. The exempt box
// has two states only.
TEST_P(ArticleWindow, TheExemptFlagAndTheRateAreStored)
{
    configurar(QStringLiteral("PIVAREC"), QStringLiteral("10,5"));
    FrmArtAlta ventana;
    ventana.modelo().DesdeConsulta = true;
    ventana.modelo().pIdLista = QStringLiteral("1");
    testsupport::showActive(ventana);
    QCheckBox *exento = ventana.ChkFields[0];
    for (const Qt::CheckState esperado : {Qt::Checked, Qt::Unchecked, Qt::Checked}) {
        QTest::mouseClick(exento, Qt::LeftButton, {}, QPoint(4, exento->height() / 2));
        EXPECT_EQ(exento->checkState(), esperado);
    }
    QTest::mouseClick(exento, Qt::LeftButton, {}, QPoint(4, exento->height() / 2));
    ASSERT_FALSE(exento->isChecked());

    QLineEdit *codigo = ventana.txtFields[Form::kCodigo];
    codigo->setFocus();
    QTest::keyClicks(codigo, QStringLiteral("7791234567890"));
    QTest::keyClick(codigo, Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Arroz"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), ventana.txtFields[Form::kTasaIVA]);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10,5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), exento);
    QTest::keyClick(exento, Qt::Key_Space);
    QTest::keyClick(exento, Qt::Key_F2);
    ASSERT_FALSE(ventana.modelo().error());
    const QString guardado = QStringLiteral("SELECT Exento, TasaIVA FROM V_MA_ARTICULOS");
    EXPECT_EQ(fila(guardado), QStringLiteral("Verdadero|10,5"));

    // shown again ticked and saved as shown; unticked and saved, the flag goes, the rate stays
    const auto mostrar = [&] {
        codigo->setFocus();
        codigo->selectAll();
        QTest::keyClicks(codigo, QStringLiteral("7791234567890"));
        QTest::keyClick(codigo, Qt::Key_Return);
        ASSERT_TRUE(ventana.modelo().articuloExistente());
    };
    mostrar();
    EXPECT_TRUE(exento->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(fila(guardado), QStringLiteral("Verdadero|10,5"));
    mostrar();
    EXPECT_TRUE(exento->isChecked());
    QTest::mouseClick(exento, Qt::LeftButton, {}, QPoint(4, exento->height() / 2));
    QTest::keyClick(exento, Qt::Key_F2);
    ASSERT_FALSE(ventana.modelo().error());
    EXPECT_EQ(fila(guardado), QStringLiteral("Falso|10,5"));
}

IMAESTROS_DATABASE_TESTS(ArticleWindow);

} // namespace
