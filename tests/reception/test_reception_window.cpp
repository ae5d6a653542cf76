// The reception form's window, offscreen, worked as an operator works it: keys and clicks on
// the real widgets. A reception from start to end; the focus after Enter; a stored reception
// consulted and left; and a reception interrupted half-way with Esc, with Cerrar and with the
// close box.

#include "PaqueteDePrueba.h"
#include "ReceptionDatabase.h"
#include "tests/core/QtPrint.h"
#include "tests/support/RunWhen.h"
#include "tests/support/WidgetTest.h"

#include "reception/ui/FrmRecepcionIMaestros.h"

#include "core/Acceso.h"
#include "core/Globals.h"
#include "db/DB_Dll.h"
#include "platform/suite/CmdDlg.h"
#include "toolbar/ui/UtilNet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolBar>

namespace {

using testsupport::CloseBy;
using testsupport::RunWhen;

QWidget *boton(FrmRecepcionIMaestros &form, toolbar::Boton b)
{
    return form.UtilNet1->toolBar()->widgetForAction(form.UtilNet1->action(b));
}

class ReceptionWindow : public ReceptionDatabaseTest {
protected:
    void SetUp() override
    {
        testsupport::widgetApp();
        ReceptionDatabaseTest::SetUp();
        FrmRecepcionIMaestros::setTerminarPrograma([this] { ++m_finales; });
    }
    void TearDown() override
    {
        FrmRecepcionIMaestros::setTerminarPrograma(nullptr);
        platform::suite::CmdDlg::setChooser({});
        ReceptionDatabaseTest::TearDown();
    }
    // Loads the form and shows it as the program does, active, the number box focused.
    void mostrar(FrmRecepcionIMaestros &form)
    {
        form.cargar();
        testsupport::showActive(form);
    }
    QString zip() const { return QDir(home()).filePath(QStringLiteral("paquete.zip")); }
    // Two tables of three rows each.
    void escribirPaquete()
    {
        PaqueteDePrueba p;
        p.tabla("V_TA_UNIDAD", {"IdUnidad", "Descripcion", "RECEPCION", "TRANSMISION"},
                {fila({"   1", "Unidad"}), fila({"   2", "Caja"}), fila({"   3", "Docena"})});
        p.tabla("V_TA_RUBROS", {"IdRubro", "Descripcion", "RECEPCION", "TRANSMISION"},
                {fila({"   1", "Almacen"}), fila({"   2", "Bebidas"}), fila({"   3", "Limpieza"})});
        ASSERT_TRUE(p.escribir(zip()).ok());
    }
    // Number confirmed, person typed and confirmed: the focus in the package's path box.
    void hastaLaRuta(FrmRecepcionIMaestros &form)
    {
        QTest::keyClick(form.txtFields[0], Qt::Key_Return);
        QTest::keyClicks(form.txtFields[1], QStringLiteral("Ana"));
        QTest::keyClick(form.txtFields[1], Qt::Key_Return);
    }
    // The package's path typed too: ready for Grabar.
    void llenar(FrmRecepcionIMaestros &form)
    {
        hastaLaRuta(form);
        QTest::keyClicks(form.txtFields[2], zip());
    }
    // The file dialog, standing in, picks elegido.zip of the program folder (returned) and
    // counts its openings in m_dialogos.
    QString elegirAlBuscar()
    {
        const QString elegido = QDir(home()).filePath(QStringLiteral("elegido.zip"));
        platform::suite::CmdDlg::setChooser(
            [this, elegido](const QString &, const QString &) -> std::optional<QString> {
                ++m_dialogos;
                return elegido;
            });
        return elegido;
    }
    int m_finales = 0;
    int m_dialogos = 0;
};

TEST_P(ReceptionWindow, GrabarReceivesThePickedPackage)
{
    const QString zip = elegirAlBuscar();
    PaqueteDePrueba p;
    p.tabla("V_TA_UNIDAD", {"IdUnidad", "Descripcion", "RECEPCION", "TRANSMISION"},
            {fila({"   1", "Unidad"}), fila({"   2", "Caja"})});
    ASSERT_TRUE(p.escribir(zip).ok());

    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("1"));
    EXPECT_FALSE(form.UtilNet1->GrabarEnabled());

    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    EXPECT_TRUE(form.UtilNet1->GrabarEnabled());
    EXPECT_TRUE(form.txtFields[1]->isEnabled());
    QTest::keyClicks(form.txtFields[1], QStringLiteral("Ana"));
    form.txtFields[2]->setFocus();
    QTest::mouseClick(form.CmdBuscar, Qt::LeftButton);
    EXPECT_EQ(form.txtFields[2]->text(), zip);

    operatorScript().expect("Finalizado", platform::vbOK);
    QTest::mouseClick(boton(form, toolbar::Boton::Grabar), Qt::LeftButton);
    EXPECT_EQ(count("V_TA_UNIDAD"), 2);
    EXPECT_EQ(scalar("SELECT responsable_recepcion FROM MV_TRANSMISIONES"), QStringLiteral("Ana"));
    EXPECT_EQ(form.lblInserts->text(), QStringLiteral("Inserciones: 2"));
    const platform::Question &fin = operatorScript().asked().last();
    EXPECT_EQ(fin.title, QStringLiteral("Recepción de Maestros"));
    EXPECT_TRUE(fin.text.contains(QStringLiteral("2 insertados"))) << fin.text.toStdString();
    // Ready for the next reception.
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("2"));
    EXPECT_TRUE(form.UtilNet1->CerrarEnabled());
    EXPECT_EQ(m_finales, 0);
}

// Enter on the number goes to the first box the operator can change; a logged-in user is
// shown in the locked person's box, which looks locked.
TEST_P(ReceptionWindow, EnterMovesToTheFirstBoxTheOperatorCanChange)
{
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    EXPECT_TRUE(form.txtFields[1]->hasFocus());
    QTest::keyClicks(form.txtFields[1], QStringLiteral("Ana"));
    QTest::keyClick(form.txtFields[1], Qt::Key_Return);
    EXPECT_TRUE(form.txtFields[2]->hasFocus());
    EXPECT_EQ(form.txtFields[1]->text(), QStringLiteral("Ana"));

    QTest::keyClick(form.txtFields[2], Qt::Key_Escape); // Cancelar
    EXPECT_TRUE(form.txtFields[0]->hasFocus());
    EXPECT_EQ(form.txtFields[1]->text(), QString());
    ModGlobal::gUsuarioLogeado = QStringLiteral("ana");
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    EXPECT_EQ(form.txtFields[1]->text(), QStringLiteral("ana"));
    EXPECT_FALSE(form.txtFields[1]->isEnabled());
    const QPalette &paleta = form.txtFields[1]->palette();
    EXPECT_EQ(paleta.color(QPalette::Disabled, QPalette::Base),
              QApplication::palette().color(QPalette::Disabled, QPalette::Base));
    EXPECT_TRUE(form.txtFields[2]->hasFocus());
    QTest::keyClick(form.txtFields[2], Qt::Key_Space);
    EXPECT_FALSE(form.ChkSoloAltas->isChecked());
    EXPECT_EQ(form.txtFields[2]->text(), QStringLiteral(" "));
}

TEST_P(ReceptionWindow, AStoredReceptionShowsItsValuesAndCancelarProposesTheNextNumber)
{
    exec("INSERT INTO MV_TRANSMISIONES (TIPO, TRANSMISION, responsable_recepcion, ubicacion_archivo) "
         "VALUES ('N', 3, 'Bea', '/datos/Archivos.zip')");
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("4"));
    EXPECT_EQ(form.txtFields[0]->selectedText(), QStringLiteral("4"));
    EXPECT_TRUE(form.txtFields[0]->hasFocus());
    QTest::keyClicks(form.txtFields[0], QStringLiteral("3")); // replaces the selected number
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("3"));
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(form.txtFields[1]->text(), QStringLiteral("Bea"));
    EXPECT_EQ(form.txtFields[2]->text(), QStringLiteral("/datos/Archivos.zip"));
    EXPECT_TRUE(form.UtilNet1->CancelarEnabled());
    EXPECT_FALSE(form.UtilNet1->CerrarEnabled() || form.UtilNet1->GrabarEnabled());

    QTest::keyClick(&form, Qt::Key_Escape); // Cancelar
    EXPECT_EQ(form.txtFields[0]->text(), QStringLiteral("4"));
    EXPECT_EQ(form.txtFields[1]->text(), QString());
    EXPECT_TRUE(form.txtFields[0]->hasFocus());
    QTest::keyClick(form.txtFields[0], Qt::Key_Return); // a new reception, not the consult again
    EXPECT_TRUE(form.UtilNet1->GrabarEnabled());
    EXPECT_TRUE(form.txtFields[1]->isEnabled());
}

// While a package loads, the form offers only the interruption; the bar moves with the rows.
TEST_P(ReceptionWindow, DuringTheRunOnlyTheInterruptionIsOffered)
{
    escribirPaquete();
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    llenar(form);
    bool cerrado = true, bloqueada = false;
    int barra = -1;
    RunWhen primeraFila(
        [&] { return form.lblActualizando->text() == QStringLiteral("Actualizando V_TA_UNIDAD : 1 registros"); },
        [&] {
            bloqueada = !form.txtFields[0]->isEnabled() && !form.txtFields[2]->isEnabled()
                && !form.ChkSoloAltas->isEnabled() && !form.optZIP->isEnabled() && !form.UtilNet1->GrabarEnabled()
                && !form.UtilNet1->CancelarEnabled() && form.UtilNet1->CerrarEnabled();
            barra = form.PBImportar->value();
            QTest::keyClick(&form, Qt::Key_F2);     // no second run
            QTest::keyClick(&form, Qt::Key_Escape); // Cerrar: the question, answered No
            cerrado = !form.isVisible();
        });
    operatorScript().expect("¿Desea interrumpir la recepción", platform::vbNo);
    operatorScript().expect("Finalizado", platform::vbOK);
    QTest::mouseClick(boton(form, toolbar::Boton::Grabar), Qt::LeftButton);
    ASSERT_TRUE(primeraFila.ran());
    EXPECT_TRUE(bloqueada);
    EXPECT_FALSE(cerrado);
    // One line of three read of the first of two tables, the smaller: the bar has moved, by
    // less than half.
    EXPECT_GT(barra, 0);
    EXPECT_LT(barra, form.PBImportar->maximum() / 2);
    const platform::Question &pregunta = operatorScript().asked()[0];
    EXPECT_EQ(pregunta.style, platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2);
    // The run went on to its end.
    EXPECT_EQ(count("V_TA_UNIDAD"), 3);
    EXPECT_EQ(count("V_TA_RUBROS"), 3);
    EXPECT_EQ(count("MV_TRANSMISIONES"), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_finales, 0);
}

// Yes to the question: the run stops at its next row, its open group rolled back, and is
// recorded as interrupted; then the form closes and the run's access row gets its exit time.
TEST_P(ReceptionWindow, InterruptingARunStopsItRecordsItAndCloses)
{
    struct Caso {
        const char *nombre;
        CloseBy forma;
        bool trasPrimeraTabla; // else at the first row, its group still open
    };
    const Caso casos[] = {
        {"Esc at the first row", CloseBy::Esc, false},
        {"Cerrar at the first row", CloseBy::CerrarButton, false},
        {"close box at the first row", CloseBy::CloseBox, false},
        {"Esc after the first table", CloseBy::Esc, true},
        {"close box after the first table", CloseBy::CloseBox, true},
    };
    escribirPaquete();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const char *tabla : {"V_TA_UNIDAD", "V_TA_RUBROS", "MV_TRANSMISIONES", "Control_Acceso"})
            exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(tabla)));
        ASSERT_NO_FATAL_FAILURE(reconnectGDB()); // the last case's closing released it
        ASSERT_TRUE(ModGlobal::RegistrarAcceso(QString()));
        m_finales = 0;

        auto form = std::make_unique<FrmRecepcionIMaestros>(gDB());
        mostrar(*form);
        llenar(*form);
        const QString momento = caso.trasPrimeraTabla ? QStringLiteral("Actualizando V_TA_UNIDAD : 3 registros")
                                                      : QStringLiteral("Actualizando V_TA_UNIDAD : 1 registros");
        FrmRecepcionIMaestros *f = form.get();
        RunWhen interrumpir([&] { return f->lblActualizando->text() == momento; },
                            [&] { testsupport::closeForm(*f, caso.forma, *boton(*f, toolbar::Boton::Cerrar)); });
        operatorScript().expect("¿Desea interrumpir la recepción", platform::vbYes);
        QTest::mouseClick(boton(*form, toolbar::Boton::Grabar), Qt::LeftButton);
        ASSERT_TRUE(interrumpir.ran());

        EXPECT_EQ(m_finales, 1);
        EXPECT_FALSE(form->isVisible());
        const long filas = caso.trasPrimeraTabla ? 3 : 0;
        EXPECT_EQ(count("V_TA_UNIDAD"), filas);
        EXPECT_EQ(count("V_TA_RUBROS"), 0);
        EXPECT_EQ(scalar("SELECT registros_recibidos FROM MV_TRANSMISIONES WHERE TIPO = 'N'"), QString::number(filas));
        EXPECT_TRUE(scalar("SELECT LOG FROM MV_TRANSMISIONES WHERE TIPO = 'N'")
                        .startsWith(QStringLiteral("Interrumpida por el operador")));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Control_Acceso WHERE EGRESO IS NOT NULL"), QStringLiteral("1"));
        form.reset();
    }
}

// F5 right after Enter looks up the box the focus went to: the path box opens the file
// dialog, whether the focus came from the number (a logged-in user) or from the person.
TEST_P(ReceptionWindow, F5AfterEnterLooksUpTheBoxTheFocusWentTo)
{
    const QString elegido = elegirAlBuscar();
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    ASSERT_TRUE(form.txtFields[1]->hasFocus());
    EXPECT_FALSE(form.UtilNet1->ConsultaEnabled()); // the person has no lookup
    QTest::keyClick(form.txtFields[1], Qt::Key_F5);
    EXPECT_EQ(m_dialogos, 0);
    QTest::keyClicks(form.txtFields[1], QStringLiteral("Ana"));
    QTest::keyClick(form.txtFields[1], Qt::Key_Return);
    ASSERT_TRUE(form.txtFields[2]->hasFocus());
    EXPECT_TRUE(form.UtilNet1->ConsultaEnabled());
    QTest::keyClick(form.txtFields[2], Qt::Key_F5);
    EXPECT_EQ(m_dialogos, 1);
    EXPECT_EQ(form.txtFields[2]->text(), elegido);

    QTest::keyClick(form.txtFields[2], Qt::Key_Escape); // Cancelar
    ModGlobal::gUsuarioLogeado = QStringLiteral("ana");
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    ASSERT_TRUE(form.txtFields[2]->hasFocus());
    EXPECT_TRUE(form.UtilNet1->ConsultaEnabled());
    QTest::keyClick(form.txtFields[2], Qt::Key_F5);
    EXPECT_EQ(m_dialogos, 2);
    EXPECT_EQ(form.txtFields[2]->text(), elegido);
    ModGlobal::gUsuarioLogeado.clear();
}

// The "..." button is in the Tab chain right after the path box: Space or Enter on it opens
// the file dialog; a click leaves the focus in the path box.
TEST_P(ReceptionWindow, TheBrowseButtonIsReachedByTab)
{
    const QString elegido = elegirAlBuscar();
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    hastaLaRuta(form);
    ASSERT_TRUE(form.txtFields[2]->hasFocus());
    QTest::keyClick(form.txtFields[2], Qt::Key_Tab);
    ASSERT_TRUE(form.CmdBuscar->hasFocus());
    QTest::keyClick(form.CmdBuscar, Qt::Key_Space);
    EXPECT_EQ(m_dialogos, 1);
    EXPECT_EQ(form.txtFields[2]->text(), elegido);
    QTest::keyClick(form.CmdBuscar, Qt::Key_Return);
    EXPECT_EQ(m_dialogos, 2);
    QTest::keyClick(form.CmdBuscar, Qt::Key_Backtab);
    EXPECT_TRUE(form.txtFields[2]->hasFocus());
    QTest::mouseClick(form.CmdBuscar, Qt::LeftButton);
    EXPECT_EQ(m_dialogos, 3);
    EXPECT_TRUE(form.txtFields[2]->hasFocus());
}

// Only the box with the focus is cyan: each box, the path box too, is white again once the
// focus has left it, for a Tab, the next box's Enter or a click elsewhere.
TEST_P(ReceptionWindow, OnlyTheFocusedBoxIsCyan)
{
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    const QColor cian(0, 255, 255);
    const auto coloreadas = [&] {
        QList<int> cajas;
        for (int i = 0; i < form.txtFields.size(); ++i) {
            if (form.txtFields[i]->palette().color(QPalette::Active, QPalette::Base) == cian)
                cajas << i;
        }
        return cajas;
    };
    EXPECT_EQ(coloreadas(), QList<int>{0});
    hastaLaRuta(form);
    ASSERT_TRUE(form.txtFields[2]->hasFocus());
    EXPECT_EQ(coloreadas(), QList<int>{2});
    QTest::keyClick(form.txtFields[2], Qt::Key_Tab);
    ASSERT_TRUE(form.CmdBuscar->hasFocus());
    EXPECT_EQ(coloreadas(), QList<int>());
    EXPECT_EQ(form.txtFields[2]->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QTest::mouseClick(form.txtFields[2], Qt::LeftButton);
    EXPECT_EQ(coloreadas(), QList<int>{2});
    QTest::mouseClick(form.ChkSoloAltas, Qt::LeftButton);
    EXPECT_EQ(coloreadas(), QList<int>());
}

// The progress labels are empty before a run; after one they show its counters until a
// stored reception is consulted, which clears them with the bar.
TEST_P(ReceptionWindow, AStoredReceptionShowsNoCountersOfTheLastRun)
{
    escribirPaquete();
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    const auto etiquetas = [&] {
        return QStringList{form.lblActualizando->text(), form.lblInserts->text(), form.lblUpdates->text(),
                           form.lblErrores->text()};
    };
    EXPECT_EQ(etiquetas(), QStringList(4, QString()));
    llenar(form);
    operatorScript().expect("Finalizado", platform::vbOK);
    QTest::mouseClick(boton(form, toolbar::Boton::Grabar), Qt::LeftButton);
    ASSERT_EQ(count("MV_TRANSMISIONES"), 1);
    EXPECT_EQ(form.lblInserts->text(), QStringLiteral("Inserciones: 6"));

    form.txtFields[0]->selectAll();
    QTest::keyClicks(form.txtFields[0], QStringLiteral("1"));
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    EXPECT_EQ(form.txtFields[1]->text(), QStringLiteral("Ana")); // the stored reception
    EXPECT_EQ(etiquetas(), QStringList(4, QString()));
    EXPECT_EQ(form.PBImportar->value(), 0);
}

// A damaged package: one box, in Spanish, naming the package once.
TEST_P(ReceptionWindow, ADamagedPackageGivesOneSpanishBox)
{
    const QString danado = QDir(home()).filePath(QStringLiteral("roto.zip"));
    QFile archivo(danado);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.write("Trasmision\r\n17\r\n");
    archivo.close();
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    hastaLaRuta(form);
    QTest::keyClicks(form.txtFields[2], danado);
    operatorScript().expect("no es un archivo ZIP", platform::vbOK);
    QTest::mouseClick(boton(form, toolbar::Boton::Grabar), Qt::LeftButton);
    ASSERT_EQ(operatorScript().asked().size(), 1);
    const QString texto = operatorScript().asked()[0].text;
    EXPECT_EQ(texto.count(danado), 1) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Not a zip"), Qt::CaseInsensitive)) << texto.toStdString();
    EXPECT_EQ(count("MV_TRANSMISIONES"), 0);
    EXPECT_TRUE(form.UtilNet1->CerrarEnabled());
}

// The form fits a 1024x768 screen, and a 1280x900 one at scale 1.5 (853x600 in the form's
// pixels), with room for the window's frame, before and during a run (its longest texts on
// the labels): it opens showing every control, every toolbar button on the bar, none in its
// overflow. On a smaller screen it shrinks and its body scrolls to the control in focus.
TEST_P(ReceptionWindow, TheFormFitsSmallScreens)
{
    FrmRecepcionIMaestros form(gDB());
    mostrar(form);
    auto *cuerpo = form.findChild<QScrollArea *>(QStringLiteral("Cuerpo"));
    ASSERT_NE(cuerpo, nullptr);
    // It opens whole on this 800x600 screen (not cut to two thirds of it, as Qt would).
    EXPECT_EQ(form.height(), form.sizeHint().height()) << form.screen()->availableGeometry().height();
    EXPECT_EQ(form.width(), form.sizeHint().width());
    const auto aLaVista = [&](QWidget *w) {
        const QWidget *marco = form.UtilNet1->isAncestorOf(w) ? static_cast<QWidget *>(&form) : cuerpo->viewport();
        return w->isVisible() && marco->rect().contains(QRect(w->mapTo(marco, QPoint(0, 0)), w->size()));
    };
    const auto botones = [&] {
        QList<QWidget *> lista;
        for (QAction *accion : form.UtilNet1->toolBar()->actions())
            lista << form.UtilNet1->toolBar()->widgetForAction(accion);
        return lista;
    };
    const auto cabe = [&](const char *cuando) {
        SCOPED_TRACE(cuando);
        const QSize natural = form.sizeHint();
        EXPECT_LE(natural.width(), 853 - 20);
        EXPECT_LE(natural.height(), 600 - 40);
        form.resize(natural);
        QCoreApplication::processEvents();
        const QList<QWidget *> controles = {form.txtFields[0], form.txtFields[2], form.CmdBuscar,
                                            form.CmbEmpresas,  form.ChkSoloAltas, form.PBImportar};
        for (QWidget *w : botones() + controles)
            EXPECT_TRUE(aLaVista(w)) << w->objectName().toStdString();
        form.resize(form.minimumSizeHint().width(), natural.height());
        QCoreApplication::processEvents();
        for (QWidget *w : botones())
            EXPECT_TRUE(aLaVista(w)) << w->objectName().toStdString();
    };
    cabe("before a run");
    form.logica().lblActualizando = QStringLiteral("Actualizando V_MA_INSUMOSTAREAS : 2147483647 registros");
    form.logica().lblInserts = QStringLiteral("Inserciones: 2147483647");
    form.logica().lblUpdates = QStringLiteral("Modificaciones: 2147483647");
    form.logica().lblErrores = QStringLiteral("Errores: 2147483647");
    form.logica().txtFields[2].texto = QStringLiteral("/carpeta").repeated(40) + QStringLiteral("/Archivos.zip");
    form.logica().UtilNet1_click(QStringLiteral("NINGUNO")); // draws the state again
    cabe("with a run's texts");

    form.resize(form.minimumSizeHint().width(), 260);
    QCoreApplication::processEvents();
    EXPECT_LE(form.minimumSizeHint().height(), 260);
    EXPECT_FALSE(aLaVista(form.ChkSoloAltas));
    QTest::keyClick(form.txtFields[0], Qt::Key_Return);
    form.ChkSoloAltas->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aLaVista(form.ChkSoloAltas));
}

IMAESTROS_DATABASE_TESTS(ReceptionWindow);

} // namespace
