// Thumbnails and picture paths: area averaging on pictures of extreme shapes, the fitted sizes,
// the folders and the files written.

#include "tests/support/WidgetTest.h"

#include "articles/Rt_ImgThumbs.h"
#include "articles/imagen/Imagen.h"
#include "articles/imagen/Miniaturas.h"
#include "articles/imagen/ModeloConImagen.h"
#include "platform/Paths.h"
#include "platform/ui/Operator.h"

#include "tests/core/QtPrint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using articles::ReducirPorArea;

// Calls color once for each pixel, row by row from the left. The order matters when the callback
// has state, as with the random generator below.
QImage rellena(int ancho, int alto, const std::function<QRgb(int, int)> &color)
{
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x)
            imagen.setPixel(x, y, color(x, y));
    return imagen;
}

const QRgb kBlanco = qRgb(255, 255, 255);
const QRgb kNegro = qRgb(0, 0, 0);

// The mean of each channel over the exact area each reduced pixel covers (slow and plain).
QImage reduccionDeReferencia(const QImage &imagen, QSize tamano)
{
    // Source pixels per reduced pixel on each axis, often fractional: 301 columns reduced to 300
    // give 1.0033.
    const double ex = double(imagen.width()) / tamano.width();
    const double ey = double(imagen.height()) / tamano.height();
    QImage r(tamano, QImage::Format_RGB32);
    for (int y = 0; y < tamano.height(); ++y) {
        for (int x = 0; x < tamano.width(); ++x) {
            double suma[3] = {0, 0, 0};
            // Starts at the first source row the reduced pixel touches and ends after the last.
            // The std::min keeps a rounding error in the ceil from reading beyond the picture.
            for (int j = int(y * ey); j < std::min(imagen.height(), int(std::ceil((y + 1) * ey))); ++j) {
                // The share of source row j inside the band, from 0 to 1. With a step of 1.5, the
                // first band takes all of row 0 and half of row 1.
                const double wy = std::min((y + 1) * ey, j + 1.0) - std::max(y * ey, double(j));
                for (int i = int(x * ex); i < std::min(imagen.width(), int(std::ceil((x + 1) * ex))); ++i) {
                    const double w = wy * (std::min((x + 1) * ex, i + 1.0) - std::max(x * ex, double(i)));
                    const QRgb p = imagen.pixel(i, j);
                    suma[0] += w * qRed(p);
                    suma[1] += w * qGreen(p);
                    suma[2] += w * qBlue(p);
                }
            }
            // The weights of one reduced pixel add up to ex * ey, so dividing by that area turns
            // the sum into a mean.
            const auto canal = [&](int c) { return int(std::lround(suma[c] / (ex * ey))); };
            r.setPixel(x, y, qRgb(canal(0), canal(1), canal(2)));
        }
    }
    return r;
}

// The largest difference of one channel between two pictures of the same size.
int diferencia(const QImage &a, const QImage &b)
{
    int mayor = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            mayor = std::max(
                {mayor, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return mayor;
}

// Tests that need only the widget application. A derived fixture that overrides SetUp has to call
// this one itself.
class Thumbnails : public ::testing::Test {
protected:
    void SetUp() override { testsupport::widgetApp(); }
};

// Nearest-pixel sampling would give black or white here; area averaging gives the mean.
TEST_F(Thumbnails, ExtremeShapesAreReducedByAreaAveraging)
{
    // Column x is white when x is a multiple of cada and black otherwise: franjas(2) alternates,
    // franjas(3) gives one white column in three.
    const auto franjas = [](int cada) { return [cada](int x, int) { return x % cada ? kNegro : kBlanco; }; };
    // In the 1.5 case the columns are white, black, black, repeated. The first reduced pixel takes
    // the white column whole and half a black one, 255 / 1.5 = 170; the second takes the other
    // half and the next black column, so it is black. In the halves cases the middle pixel
    // straddles the border evenly, 127.5, written as 128.
    const struct {
        const char *nombre;
        QImage imagen;
        QSize tamano;
        QList<QRgb> esperados; // row by row
    } casos[] = {
        {"1000x1 stripes",
         rellena(1000, 1, franjas(2)),
         QSize(4, 1),
         {qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128)}},
        {"400000x1 stripes", rellena(400000, 1, franjas(2)), QSize(2, 1), {qRgb(128, 128, 128), qRgb(128, 128, 128)}},
        {"40000x1 halves",
         rellena(40000, 1, [](int x, int) { return x < 20000 ? kBlanco : kNegro; }),
         QSize(3, 1),
         {kBlanco, qRgb(128, 128, 128), kNegro}},
        {"20x24000 halves",
         rellena(20, 24000, [](int, int y) { return y < 12000 ? kBlanco : qRgb(0, 0, 255); }),
         QSize(1, 3),
         {kBlanco, qRgb(128, 128, 255), qRgb(0, 0, 255)}},
        {"1.5 pixels a pixel",
         rellena(6, 2, franjas(3)),
         QSize(4, 1),
         {qRgb(170, 170, 170), kNegro, qRgb(170, 170, 170), kNegro}},
        {"three colours",
         rellena(3, 1, [](int x, int) { return qRgb(x == 0 ? 255 : 0, x == 1 ? 255 : 0, x == 2 ? 255 : 0); }),
         QSize(1, 1),
         {qRgb(85, 85, 85)}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // value(0) on an empty list gives a null picture, so a missing result fails the size check
        // instead of reading out of bounds.
        const QImage r = ReducirPorArea(caso.imagen, {caso.tamano}).value(0);
        ASSERT_EQ(r.size(), caso.tamano);
        for (int i = 0; i < caso.esperados.size(); ++i) {
            // Turns the position in the flat list into column and row.
            const QRgb p = r.pixel(i % caso.tamano.width(), i / caso.tamano.width());
            const QRgb e = caso.esperados[i];
            // One level of tolerance, because a mean such as 127.5 may be rounded to either side.
            EXPECT_NEAR(qRed(p), qRed(e), 1) << i;
            EXPECT_NEAR(qGreen(p), qGreen(e), 1) << i;
            EXPECT_NEAR(qBlue(p), qBlue(e), 1) << i;
        }
    }
}

TEST_F(Thumbnails, EverySizeMatchesTheExactMeanOfItsArea)
{
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator azar(16);
    // The OR sets the alpha byte to opaque and leaves the three colour channels random.
    const QImage ruido = rellena(301, 203, [&](int, int) { return azar.generate() | 0xFF000000u; });
    // Sizes chosen for awkward ratios: barely smaller than the source, fractional steps on both
    // axes, a single pixel, and one axis left unreduced. All are requested in one call, and the
    // results must come back in the same order.
    const QList<QSize> tamanos = {QSize(300, 200), QSize(100, 67), QSize(7, 5), QSize(1, 1), QSize(301, 1)};
    const QList<QImage> reducidas = ReducirPorArea(ruido, tamanos);
    ASSERT_EQ(reducidas.size(), tamanos.size());
    for (int i = 0; i < tamanos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(diferencia(reducidas[i], reduccionDeReferencia(ruido, tamanos[i])), 1);
    }
}

TEST_F(Thumbnails, TransparentPartsBecomeWhite)
{
    // The transparent pixel holds black underneath, so ignoring its alpha would give 0. Laid over
    // white it counts as 255, and the mean with the opaque black one is 127.5.
    QImage imagen(2, 1, QImage::Format_ARGB32);
    imagen.setPixel(0, 0, qRgba(0, 0, 0, 255));
    imagen.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage r = ReducirPorArea(imagen, {QSize(1, 1)}).value(0);
    EXPECT_NEAR(qRed(r.pixel(0, 0)), 128, 1);
    EXPECT_FALSE(r.hasAlphaChannel());
}

TEST_F(Thumbnails, SizesFitTheBoxesAndAreNeverZero)
{
    // The proportions are kept and the result rounded: 3000x2000 at width 100 gives 66.67, so 67.
    // A side that would round to nothing becomes 1: 100000x3 at width 20 gives a height of 0.0006.
    // A 10x10 picture is already smaller than the boxes and is not enlarged. For 1x5000 the height
    // of the box is the limit instead of its width.
    const struct {
        QSize imagen;
        QList<QSize> esperados;
    } casos[] = {
        {QSize(640, 480), {QSize(20, 15), QSize(60, 45), QSize(100, 75), QSize(200, 150), QSize(300, 225)}},
        {QSize(3000, 2000), {QSize(20, 13), QSize(60, 40), QSize(100, 67), QSize(200, 133), QSize(300, 200)}},
        {QSize(10, 10), {QSize(10, 10), QSize(10, 10), QSize(10, 10), QSize(10, 10), QSize(10, 10)}},
        {QSize(100000, 3), {QSize(20, 1), QSize(60, 1), QSize(100, 1), QSize(200, 1), QSize(300, 1)}},
        {QSize(1, 5000), {QSize(1, 24), QSize(1, 80), QSize(1, 120), QSize(1, 240), QSize(1, 360)}},
        {QSize(2000, 2000), {QSize(20, 20), QSize(60, 60), QSize(100, 100), QSize(200, 200), QSize(300, 300)}},
    };
    for (const auto &caso : casos) {
        QList<QSize> tamanos;
        for (const QSize &caja : Rt_ImgThumbs::TamanosMiniatura())
            tamanos << Rt_ImgThumbs::TamanoMiniatura(caso.imagen, caja);
        EXPECT_EQ(tamanos, caso.esperados) << caso.imagen.width() << "x" << caso.imagen.height();
    }
}

TEST_F(Thumbnails, APictureIsFittedAndCentredInItsBox)
{
    // The tighter side sets the scale and the spare room is halved: 3000x1000 in a 1500 square is
    // drawn at 1500x500, with (1500 - 500) / 2 = 500 above it. The 100x50 picture keeps its size
    // and is only centred.
    const struct {
        QSize imagen, caja;
        QRectF dibujo;
    } casos[] = {
        {QSize(3000, 1000), QSize(1500, 1500), QRectF(0, 500, 1500, 500)},
        {QSize(2000, 2000), QSize(1000, 1500), QRectF(0, 250, 1000, 1000)},
        {QSize(1000, 3000), QSize(1500, 1500), QRectF(500, 0, 500, 1500)},
        {QSize(100, 50), QSize(200, 200), QRectF(50, 75, 100, 50)},
    };
    for (const auto &caso : casos) {
        articles::CajaImagen caja;
        caja.tamano = caso.caja;
        QImage imagen(caso.imagen, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        articles::ModeloConImagen::Escalar_Imagen(imagen, caja);
        // The box keeps the picture at full resolution; only the drawing rectangle is scaled.
        EXPECT_EQ(caja.Picture.size(), caso.imagen);
        EXPECT_NEAR(caja.dibujo.x(), caso.dibujo.x(), 0.01);
        EXPECT_NEAR(caja.dibujo.y(), caso.dibujo.y(), 0.01);
        EXPECT_NEAR(caja.dibujo.width(), caso.dibujo.width(), 0.01);
        EXPECT_NEAR(caja.dibujo.height(), caso.dibujo.height(), 0.01);
    }
}

// ---------------------------------------------------------------- folders and files

class ThumbnailFiles : public Thumbnails {
protected:
    // Makes a temporary folder the program folder, so relative paths in these tests resolve inside
    // it. A failed assertion here makes GoogleTest skip the test body.
    void SetUp() override
    {
        Thumbnails::SetUp();
        ASSERT_TRUE(m_programa.isValid() && m_fuera.isValid());
        platform::setProgramFolder(m_programa.path());
    }
    void TearDown() override
    {
        // This setting lives outside the fixture, so it is cleared before the temporary folder is
        // deleted; otherwise a later test could resolve paths against a folder that is gone.
        platform::setProgramFolder(QString());
        // A question scripted with expect but not asked during the test is a failure too.
        EXPECT_EQ(m_operador->pending(), 0);
    }
    // Adds the separator itself, so ruta is given without a leading slash.
    QString programa(const QString &ruta) const { return m_programa.path() + QLatin1Char('/') + ruta; }
    // A picture file outside the program folder.
    QString foto(const QString &nombre, QSize tamano, const char *formato)
    {
        QImage imagen(tamano, QImage::Format_RGB32);
        imagen.fill(qRgb(200, 10, 10));
        const QString ruta = m_fuera.path() + QLatin1Char('/') + nombre;
        // The explicit format decides the content whatever the extension in nombre, which is how a
        // test gets a bitmap named .jpg.
        EXPECT_TRUE(imagen.save(ruta, formato));
        return ruta;
    }
    static QByteArray contenido(const QString &ruta)
    {
        QFile f(ruta);
        // A file that cannot be opened reads as empty, so a missing copy does not compare equal to
        // a real source.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The size of each thumbnail written, by content ("" where none is a BMP).
    QStringList miniaturas(const QString &carpeta, const QString &codigo) const
    {
        QStringList tamanos;
        // Position i in the list is folder thumbs<i>. A missing or unreadable thumbnail still
        // takes its place as an empty string, so a test can tell which of the five failed.
        for (int i = 0; i < 5; ++i) {
            const QString archivo =
                programa(carpeta + QStringLiteral("thumbs%1/").arg(i) + codigo + QStringLiteral(".bmp"));
            const QImage m(archivo);
            tamanos << (m.isNull() || QImageReader::imageFormat(archivo) != "bmp"
                            ? QString()
                            : QStringLiteral("%1x%2").arg(m.width()).arg(m.height()));
        }
        return tamanos;
    }

    QTemporaryDir m_programa;
    QTemporaryDir m_fuera;
    // Answers only what a test has scripted; a question nobody announced fails the test through
    // this callback.
    std::shared_ptr<platform::ScriptedOperator> m_operador = std::make_shared<platform::ScriptedOperator>(
        [](const QString &pregunta) { ADD_FAILURE() << "unexpected question: " << pregunta.toStdString(); });
    // Must be declared after m_operador: members are built in declaration order, and this one is
    // built from that pointer.
    platform::ScopedOperator m_alcance{m_operador};
};

// In thumbs0 to thumbs4 order. The width is the limit in all five boxes, so each height is three
// quarters of it.
const QStringList kDe640x480 = {QStringLiteral("20x15"), QStringLiteral("60x45"), QStringLiteral("100x75"),
                                QStringLiteral("200x150"), QStringLiteral("300x225")};

TEST_F(ThumbnailFiles, ThePictureIsCopiedUnderTheCodeWithItsFiveThumbnails)
{
    const QString origen = foto(QStringLiteral("foto.jpg"), QSize(640, 480), "JPG");
    for (const char *carpeta : {"img\\", "img", "img/"}) {
        SCOPED_TRACE(carpeta);
        // Each spelling starts without the folder. GenerarMiniaturas has to create it, and files
        // left by the previous turn cannot make the checks pass.
        QDir(programa(QStringLiteral("img"))).removeRecursively();
        QString nombre;
        EXPECT_TRUE(
            Rt_ImgThumbs::GenerarMiniaturas(QString::fromLatin1(carpeta), origen, QStringLiteral("123"), 0, nombre));
        // The returned name keeps the separator style of the folder as given, and "img" without
        // one gets a slash. On disk the copy is img/123.jpg in all three cases.
        EXPECT_EQ(nombre,
                  QStringLiteral("img") + (QString::fromLatin1(carpeta).endsWith(u'\\') ? u'\\' : u'/')
                      + QStringLiteral("123.jpg"));
        // Equal bytes show that the picture is copied as it is, not decoded and saved again.
        EXPECT_EQ(contenido(programa(QStringLiteral("img/123.jpg"))), contenido(origen));
        EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("123")), kDe640x480);
    }
}

TEST_F(ThumbnailFiles, APictureNumberNamesTheCopyButNotTheThumbnails)
{
    const QString origen = foto(QStringLiteral("foto.png"), QSize(640, 480), "PNG");
    QString nombre;
    EXPECT_TRUE(Rt_ImgThumbs::GenerarMiniaturas(QStringLiteral("img\\"), origen, QStringLiteral("123"), 2, nombre));
    // The suffix comes from the picture number 2 and the extension from the source file. With
    // number 0, as in the other tests, there is no suffix.
    EXPECT_EQ(nombre, QStringLiteral("img\\123_2.png"));
    EXPECT_TRUE(QFile::exists(programa(QStringLiteral("img/123_2.png"))));
    EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("123")), kDe640x480);
}

// The stored copy named with blanks around it or another spelling of its folder is not copied
// onto itself (which would empty it); its thumbnails are written.
TEST_F(ThumbnailFiles, TheStoredCopyItselfIsNotCopiedAgain)
{
    QDir().mkpath(programa(QStringLiteral("img")));
    QImage imagen(64, 48, QImage::Format_RGB32);
    imagen.fill(Qt::blue);
    ASSERT_TRUE(imagen.save(programa(QStringLiteral("img/123.jpg")), "JPG"));
    const QByteArray antes = contenido(programa(QStringLiteral("img/123.jpg")));
    // Three names for one file: with blanks around it, with a doubled slash and a dot segment, and
    // relative to the program folder. Comparing the raw strings would not recognise any of them as
    // the destination.
    for (const QString &origen : {QStringLiteral("  ") + programa(QStringLiteral("img/123.jpg")) + QStringLiteral(" "),
                                  programa(QStringLiteral("img//./123.jpg")), QStringLiteral("img/123.jpg")}) {
        SCOPED_TRACE(origen.toStdString());
        // Removed on each turn so that the thumbnail found afterwards was written by this call.
        // Only this folder is cleared, so only the first size is checked.
        QDir(programa(QStringLiteral("img/thumbs0"))).removeRecursively();
        QString nombre;
        EXPECT_TRUE(Rt_ImgThumbs::GenerarMiniaturas(QStringLiteral("img"), origen, QStringLiteral("123"), 0, nombre));
        EXPECT_EQ(contenido(programa(QStringLiteral("img/123.jpg"))), antes);
        EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("123")).first(), QStringLiteral("20x15"));
    }
}

TEST_F(ThumbnailFiles, AFileNamedJpgHoldingABitmapIsReadByItsContent)
{
    const QString origen = foto(QStringLiteral("pegada.jpg"), QSize(640, 480), "BMP");
    // Makes sure the premise holds: "BM" opens a BMP file, so the .jpg name does not match its
    // content.
    ASSERT_TRUE(contenido(origen).startsWith("BM"));
    QString nombre;
    EXPECT_TRUE(Rt_ImgThumbs::GenerarMiniaturas(QString(), origen, QStringLiteral("7"), 0, nombre));
    EXPECT_EQ(nombre, QStringLiteral("7.jpg")); // no folder set: the program folder itself
    EXPECT_EQ(miniaturas(QString(), QStringLiteral("7")), kDe640x480);
}

TEST(PictureFiles, EveryKindIsReadByItsContentWhateverItsName)
{
    testsupport::widgetApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 1x1 GIF: Qt writes no GIF, so its bytes are given.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c000000"
                                               "00010001000002024401003b");
    // Returns the path of the written file. The QFile is closed as the lambda ends, so the bytes
    // are on disk before LeerImagen opens it.
    auto escrita = [&](const QString &nombre, const QByteArray &bytes) {
        QFile f(dir.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return f.fileName();
    };
    // Encodes a small red picture in memory, so that the bytes can then be saved under a name with
    // a different extension.
    auto codificada = [](const char *formato) {
        QImage imagen(3, 2, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        imagen.save(&buffer, formato);
        return bytes;
    };
    const struct {
        const char *nombre;
        QByteArray bytes;
        QSize tamano;
    } casos[] = {
        {"gif.jpg", gif, QSize(1, 1)},
        {"bmp.png", codificada("BMP"), QSize(3, 2)},
        {"jpeg.gif", codificada("JPG"), QSize(3, 2)},
        {"png.bmp", codificada("PNG"), QSize(3, 2)},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const platform::Result<QImage> leida =
            articles::LeerImagen(escrita(QString::fromLatin1(caso.nombre), caso.bytes));
        // Fatal, because value() on the next line needs a successful result.
        ASSERT_TRUE(leida.ok()) << leida.message().toStdString();
        EXPECT_EQ(leida.value().size(), caso.tamano);
    }
    const QString texto = escrita(QStringLiteral("texto.jpg"), "no es una imagen");
    const platform::Result<QImage> fallida = articles::LeerImagen(texto);
    EXPECT_FALSE(fallida.ok());
    // The message has to name the file, so that the user can tell which picture failed.
    EXPECT_TRUE(fallida.message().contains(texto));
}

TEST_F(ThumbnailFiles, FailuresMakeTheResultFalse)
{
    // a missing source: the folders are made, the operator told, nothing else written
    QString nombre;
    // Scripted before the call, since a question without a prepared answer fails the test. The
    // text names the full source path and, after a line break, the destination relative to the
    // program folder.
    m_operador->expect(QStringLiteral("No se pudo cargar la imagen ") + m_fuera.path()
                           + QStringLiteral("/no.jpg\r\nen "
                                            "img/5.jpg"),
                       platform::vbOK);
    EXPECT_FALSE(Rt_ImgThumbs::GenerarMiniaturas(QStringLiteral("img/"), m_fuera.path() + QStringLiteral("/no.jpg"),
                                                 QStringLiteral("5"), 0, nombre));
    // thumbs4 is the last of the five folders, and it exists although the source could not be
    // loaded.
    EXPECT_TRUE(QFileInfo(programa(QStringLiteral("img/thumbs4"))).isDir());
    EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("5")), QStringList(5, QString()));

    // a source that is no picture
    const QString texto = m_fuera.path() + QStringLiteral("/texto.jpg");
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("no es una imagen") > 0);
    // Closed so that the text is flushed to disk before GenerarMiniaturas reads the file.
    f.close();
    // No question is scripted for this case, so the failure must show in the result alone, without
    // a message to the operator.
    EXPECT_FALSE(Rt_ImgThumbs::GenerarMiniaturas(QStringLiteral("img/"), texto, QStringLiteral("6"), 0, nombre));
    EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("6")), QStringList(5, QString()));

    // a thumbnail that cannot be written: its folder is a file
    QDir(programa(QStringLiteral("img/thumbs2"))).removeRecursively();
    // A plain file now holds the name of the folder, so nothing can be written under thumbs2.
    QFile estorbo(programa(QStringLiteral("img/thumbs2")));
    ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
    estorbo.close();
    EXPECT_FALSE(Rt_ImgThumbs::GenerarMiniaturas(
        QStringLiteral("img/"), foto(QStringLiteral("a.jpg"), QSize(640, 480), "JPG"), QStringLiteral("7"), 0, nombre));
    // Only the third thumbnail is missing: one failed write makes the result false but does not
    // stop the ones after it.
    QStringList esperadas = kDe640x480;
    esperadas[2].clear();
    EXPECT_EQ(miniaturas(QStringLiteral("img/"), QStringLiteral("7")), esperadas);
}

// An article's code goes into the picture's file names only when it names a file inside the
// folder: never a path that leads out of it.
TEST_F(ThumbnailFiles, ACodeThatIsNoFileNameWritesNothing)
{
    // Two dots are refused as the whole name but accepted inside one, as in "a..b". Separators,
    // the colon, wildcards, quotes, angle brackets, the bar, control characters and blank-only
    // codes are refused; leading blanks and accented letters are allowed.
    const struct {
        const char *codigo;
        bool valido;
    } casos[] = {
        {"  12", true},   {"A-1.5", true}, {"a..b", true},  {"Ñandú 2", true}, {"../fuera", false}, {"..", false},
        {".", false},     {"a/b", false},  {"a\\b", false}, {"C:x", false},    {"x*", false},       {"x?", false},
        {"\"x\"", false}, {"<x>", false},  {"x|y", false},  {"x\ty", false},   {"   ", false},
    };
    // Decoded as UTF-8 because one of the codes has accented letters.
    for (const auto &caso : casos)
        EXPECT_EQ(Rt_ImgThumbs::NombreDeArchivoValido(QString::fromUtf8(caso.codigo)), caso.valido) << caso.codigo;

    const QString origen = foto(QStringLiteral("foto.jpg"), QSize(64, 48), "JPG");
    // The same rule seen from the caller: GenerarMiniaturas has to return false for codes that
    // climb with either separator or start at the root.
    for (const char *codigo : {"../../fuera", "..\\..\\fuera", "/tmp/fuera"}) {
        QString nombre;
        EXPECT_FALSE(
            Rt_ImgThumbs::GenerarMiniaturas(QStringLiteral("img/"), origen, QString::fromLatin1(codigo), 0, nombre))
            << codigo;
    }
    // Where the files would land if the code were simply joined to the folder: img/../../fuera.jpg
    // is beside the program folder, and img/thumbs0/../../fuera.bmp is directly inside it.
    EXPECT_FALSE(QFile::exists(m_programa.path() + QStringLiteral("/../fuera.jpg")));
    EXPECT_FALSE(QFile::exists(programa(QStringLiteral("fuera.bmp"))));
    EXPECT_FALSE(QFile::exists(programa(QStringLiteral("img/fuera.bmp"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/fuera.jpg")));
}

TEST_F(ThumbnailFiles, PathsResolveAgainstTheProgramFolder)
{
    const QString p = m_programa.path();
    // Paths with a drive letter, a double backslash or a leading slash are kept as absolute; the
    // others go under the program folder. A name without an extension counts as a folder and gets
    // a final slash unless it already ends in a separator, and ".img" is such a folder too.
    // Backslashes stay as written, and "ab" gives an empty path.
    const struct {
        QString ruta, esperada;
    } casos[] = {
        {QStringLiteral("img"), p + QStringLiteral("/img/")},
        {QStringLiteral("img\\"), p + QStringLiteral("/img\\")},
        {QStringLiteral("D:\\fotos"), QStringLiteral("D:\\fotos/")},
        {QStringLiteral("\\\\srv\\fotos"), QStringLiteral("\\\\srv\\fotos/")},
        {QStringLiteral("/srv/fotos"), QStringLiteral("/srv/fotos/")},
        {QStringLiteral("img\\1.jpg"), p + QStringLiteral("/img\\1.jpg")},
        {QStringLiteral("D:\\1.jpg"), QStringLiteral("D:\\1.jpg")},
        {QStringLiteral(".img"), p + QStringLiteral("/.img/")},
        {QStringLiteral("ab"), QString()},
    };
    for (const auto &caso : casos)
        EXPECT_EQ(Rt_ImgThumbs::RutaCompleta(caso.ruta), caso.esperada) << caso.ruta.toStdString();

    // Unlike RutaCompleta, this trims blanks, turns the final backslash into a slash and accepts
    // very short names such as "f". An empty setting means the program folder itself. The result
    // ends in a slash in every case, so a file name can be appended directly.
    const struct {
        QString configurada, carpeta;
    } carpetas[] = {
        {QStringLiteral("img\\"), p + QStringLiteral("/img/")},
        {QStringLiteral("img"), p + QStringLiteral("/img/")},
        {QStringLiteral(" img/ "), p + QStringLiteral("/img/")},
        {QString(), p + QStringLiteral("/")},
        {QStringLiteral("f"), p + QStringLiteral("/f/")},
        {QStringLiteral("/srv/fotos"), QStringLiteral("/srv/fotos/")},
    };
    for (const auto &caso : carpetas)
        EXPECT_EQ(Rt_ImgThumbs::CarpetaImagenes(caso.configurada), caso.carpeta) << caso.configurada.toStdString();
}

} // namespace
