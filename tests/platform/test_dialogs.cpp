// The desktop's message boxes on the offscreen screen (800x600): a text too long for a
// message box keeps the window and its buttons on the screen and scrolls the text.

#include "platform/ui/widgets/DialogoArchivo.h"
#include "platform/ui/widgets/QtDialogOperator.h"

#include "tests/support/RunWhen.h"
#include "tests/support/WidgetTest.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QPushButton *boton(QWidget &ventana, const QString &texto)
{
    for (QPushButton *b : ventana.findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

TEST(MessageFits, ByTheLengthOfItsLinesAndWords)
{
    testsupport::widgetApp();
    const QFont font = QApplication::font("QMessageBox");
    const QSize pantalla(1024, 768);
    EXPECT_TRUE(platform::messageFits(QStringLiteral("Se ha detectado una transmision incompleta!"), font, pantalla));
    QStringList lineas;
    for (int i = 1; i <= 80; ++i)
        lineas << QStringLiteral(" Numero: %1 Fecha: 01/02/2021 08:00:00 Usuario:Eva").arg(i);
    EXPECT_FALSE(platform::messageFits(lineas.join(QStringLiteral("\r\n")), font, pantalla));
    EXPECT_FALSE(platform::messageFits(QStringLiteral("/datos/") + QString(300, QLatin1Char('x')), font, pantalla))
        << "an unbroken path wider than the screen";
}

TEST(QtDialogOperator, ALongMessageScrollsAndKeepsItsButtonsOnTheScreen)
{
    testsupport::widgetApp();
    QStringList lineas{QStringLiteral("Se han detectado 120 transmisiones incompletas!")};
    for (int i = 1; i <= 120; ++i)
        lineas << QStringLiteral(" Numero: %1 Fecha: 01/02/2021 08:00:00 Usuario:Eva").arg(i);
    lineas << QStringLiteral("-Desea anular los registros incompletos?");
    const testsupport::WhenModal<> responder([&](QWidget &ventana) {
        const QRect area = ventana.screen()->availableGeometry();
        EXPECT_TRUE(area.contains(ventana.frameGeometry()));
        auto *texto = ventana.findChild<QPlainTextEdit *>();
        ASSERT_NE(texto, nullptr);
        EXPECT_TRUE(texto->toPlainText().contains(QStringLiteral("Numero: 120 ")));
        QPushButton *no = boton(ventana, QStringLiteral("No"));
        ASSERT_NE(no, nullptr);
        EXPECT_NE(boton(ventana, QStringLiteral("Sí")), nullptr);
        EXPECT_TRUE(ventana.rect().contains(QRect(no->mapTo(&ventana, QPoint(0, 0)), no->size())));
        QTest::mouseClick(no, Qt::LeftButton);
    });
    platform::Question q;
    q.text = lineas.join(QStringLiteral("\r\n"));
    q.title = QStringLiteral("Atencion!");
    q.style = platform::vbYesNo | platform::vbCritical;
    EXPECT_EQ(platform::QtDialogOperator().ask(q).answer, platform::vbNo);
    EXPECT_TRUE(responder.ran());

    // Escape answers as VB does when the box is closed: No for Yes/No.
    const testsupport::WhenModal<> escapar([](QWidget &ventana) { QTest::keyClick(&ventana, Qt::Key_Escape); });
    EXPECT_EQ(platform::QtDialogOperator().ask(q).answer, platform::vbNo);
}

TEST(QtDialogOperator, AShortMessageIsAMessageBoxWithItsDefaultButton)
{
    testsupport::widgetApp();
    const testsupport::WhenModal<> responder([](QWidget &ventana) {
        EXPECT_NE(qobject_cast<QMessageBox *>(&ventana), nullptr);
        QTest::keyClick(&ventana, Qt::Key_Return);
    });
    platform::Question q;
    q.text = QStringLiteral("¿Desea interrumpir el envío?");
    q.title = QStringLiteral("Aviso al operador");
    q.style = platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2;
    EXPECT_EQ(platform::QtDialogOperator().ask(q).answer, platform::vbNo);
}

// A message whose caller named no icon still shows the one its buttons say.
TEST(QtDialogOperator, AMessageWithoutAnIconGetsOne)
{
    testsupport::widgetApp();
    const struct {
        int style;
        QMessageBox::Icon icon;
    } cases[] = {{platform::vbOKOnly, QMessageBox::Warning},
                 {platform::vbYesNo, QMessageBox::Question},
                 {platform::vbRetryCancel, QMessageBox::Critical},
                 {platform::vbOKOnly | platform::vbInformation, QMessageBox::Information}};
    for (const auto &c : cases) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        const testsupport::WhenModal<> responder([&](QWidget &ventana) {
            if (auto *box = qobject_cast<QMessageBox *>(&ventana))
                shown = box->icon();
            QTest::keyClick(&ventana, Qt::Key_Escape);
        });
        platform::Question q;
        q.text = QStringLiteral("Se agotó el tiempo de espera de la consulta.");
        q.style = c.style;
        platform::QtDialogOperator().ask(q);
        EXPECT_EQ(shown, c.icon) << c.style;
    }
}

} // namespace

// The file dialog tells types by name, sizes and dates as the program writes them, whatever
// the machine's locale, and gives the file the operator picks.
TEST(DialogoArchivo, TypesAndDatesInTheProgramsWordsAndThePickedFile)
{
    testsupport::widgetApp();
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    ASSERT_TRUE(QDir(carpeta.path()).mkdir(QStringLiteral("ENVIAR")));
    QFile zip(QDir(carpeta.path()).filePath(QStringLiteral("Archivos.zip")));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write("PK");
    zip.close();
    const QDateTime cuando(QDate(2020, 12, 31), QTime(10, 5));
    ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
    ASSERT_TRUE(zip.setFileTime(cuando, QFileDevice::FileModificationTime));
    zip.close();

    QMap<QString, QStringList> filas;
    const testsupport::WhenModal<QFileDialog> operador([&](QFileDialog &dialogo) {
        auto *detalle = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(detalle, nullptr);
        QAbstractItemModel *modelo = detalle->model();
        const QModelIndex raiz = detalle->rootIndex();
        ASSERT_TRUE(QTest::qWaitFor([&] { return modelo->rowCount(raiz) == 2; }, 5000));
        for (int fila = 0; fila < 2; ++fila) {
            QStringList columnas;
            for (int c = 0; c < 4; ++c)
                columnas << modelo->index(fila, c, raiz).data().toString();
            filas.insert(columnas.takeFirst(), columnas);
        }
        auto *nombre = dialogo.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nombre, nullptr);
        QTest::keyClicks(nombre, QStringLiteral("Archivos.zip"));
        QTest::keyClick(nombre, Qt::Key_Return);
    });
    const QString elegido =
        platform::elegirArchivo(nullptr, QStringLiteral("Paquete"), carpeta.path(), QStringLiteral("Paquetes (*.zip)"));
    ASSERT_TRUE(operador.ran());
    EXPECT_EQ(filas.value(QStringLiteral("ENVIAR")).value(1), QStringLiteral("Carpeta"));
    EXPECT_EQ(filas.value(QStringLiteral("ENVIAR")).value(0), QString());
    EXPECT_EQ(filas.value(QStringLiteral("Archivos.zip")).value(0), QStringLiteral("2 bytes"));
    EXPECT_EQ(filas.value(QStringLiteral("Archivos.zip")).value(1), QStringLiteral("Archivo ZIP"));
    EXPECT_EQ(filas.value(QStringLiteral("Archivos.zip")).value(2), QStringLiteral("31/12/2020 10:05"));
    EXPECT_EQ(elegido, QDir(carpeta.path()).filePath(QStringLiteral("Archivos.zip")));
}

TEST(DialogoArchivo, SizesInKilobytesAndMegabytes)
{
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1025, "2 KB"}, // rounded up, as the desktop does
        {78'000, "77 KB"},
        {1024 * 1024 - 1, "1024 KB"},
        {1024 * 1024, "1,0 MB"},
        {1024 * 1024 * 3 / 2, "1,5 MB"},
        {qint64(5) * 1024 * 1024 * 1024 + 1, "5,1 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::sizeText(c.bytes).toStdString(), c.text) << c.bytes;
}
