// The article picture on the form's model: a stored article's picture, the download by bar
// code from an image server on 127.0.0.1, pasting, choosing a file, removing, and saving.

#include "ArticlesDatabase.h"
#include "ServidorHttp.h"
#include "tests/support/WidgetTest.h"

#include "articles/Rt_ImgThumbs.h"
#include "articles/imagen/Imagen.h"
#include "articles/imagen/Miniaturas.h"
#include "articles/imagen/ModeloConImagen.h"
#include "platform/Paths.h"
#include "platform/suite/CmdDlg.h"

#include "tests/core/QtPrint.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Form = articles::FrmArtAltaModelo;
using Respuesta = ServidorHttp::Respuesta;

// Encodes a plain picture in memory for the image server to send. The buffer writes into bytes
// through the pointer it was given, so it must be open before save() and no file is involved. PNG
// keeps the exact size, which is how the tests recognise the picture.
QByteArray png(QSize tamano)
{
    QImage imagen(tamano, QImage::Format_ARGB32);
    imagen.fill(QColor(0, 128, 0, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "PNG");
    return bytes;
}

// The tests drive the model with pictures, through confirmar(), AsignarFoto() and the button
// methods, and check three places: the picture shown, the path in its box, and the files in the
// picture folder. Most pictures are told apart by their size. One form lasts for the whole test,
// so rounds within a test clear it with Inicializa().
class ArticlePicture : public ArticlesDatabaseTest {
protected:
    void SetUp() override
    {
        // The application object comes first because pixmaps and widgets need one to exist.
        testsupport::widgetApp();
        ArticlesDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        configurar(QStringLiteral("PIVA"), QStringLiteral("21"));
        // The folder is configured as a relative path with a backslash, and the model has to
        // resolve it to the same folder that carpeta() gives.
        configurar(QStringLiteral("RutaImagenes"), QStringLiteral("img\\"));
    }
    void TearDown() override
    {
        // The choosers set by the tests capture local variables by reference, and those are gone
        // by now, so the chooser has to be removed. The form is then destroyed before the base
        // class takes the database down.
        platform::suite::CmdDlg::setChooser(nullptr);
        m_form.reset();
        ArticlesDatabaseTest::TearDown();
    }
    articles::ModeloConImagen &form()
    {
        // The form is created at its first use, so settings a test stores before calling form()
        // are in place when Form_Load() runs. Later calls return the same form with whatever state
        // it has.
        if (!m_form) {
            m_form = std::make_unique<articles::ModeloConImagen>();
            m_form->Form_Load();
        }
        return *m_form;
    }
    void confirmar(int caja, const QString &valor)
    {
        // The three events come in the order a user causes them: focus, text, and key 13, which is
        // Enter. The change alone just types the text; it is Enter that confirms it.
        form().txtFields_GotFocus(caja);
        form().txtFields_Change(caja, valor);
        form().txtFields_KeyDown(caja, 13);
    }
    QString caja(int indice) { return form().txtFields[indice].Text; }
    // The program folder's picture folder ("img\" in the settings) and a file in it.
    QString carpeta() const { return platform::programFolder() + QStringLiteral("/img/"); }
    QString foto(const QString &ruta, QSize tamano, const char *formato = "JPG")
    {
        // QImage::save() does not create missing folders, so the path is made first. With a null
        // format Qt goes by the file's extension; with a given one the content may differ from the
        // name, which some tests need. The path is returned so that the call can be passed on to
        // AsignarFoto().
        QDir().mkpath(QFileInfo(ruta).absolutePath());
        QImage imagen(tamano, QImage::Format_RGB32);
        imagen.fill(Qt::darkCyan);
        EXPECT_TRUE(imagen.save(ruta, formato));
        return ruta;
    }
    static QByteArray inicio(const QString &ruta, int bytes)
    {
        // The leading bytes show the real format whatever the extension says. A file that cannot
        // be opened gives an empty array, so the comparison fails and reports it.
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
    }
    QStringList temporales() const { return QDir(carpeta()).entryList({QStringLiteral("TMP_*")}, QDir::Files); }

    ServidorHttp m_servidor;

private:
    // The download limits are shortened for the whole test, so that the answer delayed by 3000 in
    // ANewBarCodeDownloadsItsPictureWhenItIsAPicture comes too late without a long wait.
    LimitesCortos m_limites{1000};
    std::unique_ptr<articles::ModeloConImagen> m_form;
};

// Each candidate is tried in turn: the bar code's .bmp and .jpg, the article's own saved
// picture and the path stored with the article; the first that exists is shown.
TEST_P(ArticlePicture, AStoredArticleShowsTheFirstPictureFound)
{
    const QString guardada = platform::programFolder() + QStringLiteral("/otras/foto.png");
    const struct {
        const char *nombre;
        // "otras" is a mark and not a file name: it stands for the stored path guardada, which
        // lies outside the picture folder.
        QStringList archivos; // written, each with its own size
        QString mostrada;     // "" when none
    } casos[] = {
        {"bar code bmp first", {"779.bmp", "779.jpg", "5.jpg", "otras"}, QStringLiteral("779.bmp")},
        {"bar code jpg", {"779.jpg", "5.jpg", "otras"}, QStringLiteral("779.jpg")},
        {"the article's own", {"5.jpg", "otras"}, QStringLiteral("5.jpg")},
        {"the stored path", {"otras"}, guardada},
        {"none", {}, QString()},
    };
    articulo(QStringLiteral("5"), QStringLiteral("779"), QStringLiteral("Yerba"));
    exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET RutaImagen = '%1'").arg(guardada));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Files from the previous round are removed, the one outside the folder included, because
        // one that comes earlier in the search would be shown in place of the expected one.
        QDir(carpeta()).removeRecursively();
        QFile::remove(guardada);
        QMap<QString, QSize> tamanos;
        int lado = 10;
        for (const QString &archivo : caso.archivos) {
            const QString ruta = archivo == QLatin1String("otras") ? guardada : carpeta() + archivo;
            // The width grows with each file, so the size tells which one was loaded. In the first
            // case 779.bmp is 11 x 7, 779.jpg 12 x 7, 5.jpg 13 x 7 and the stored path's file 14 x
            // 7.
            tamanos[ruta] = QSize(++lado, 7);
            foto(ruta, tamanos[ruta], ruta.endsWith(QLatin1String(".bmp")) ? "BMP" : nullptr);
        }
        // An expected name is completed with the picture folder unless it is empty or already an
        // absolute path, as guardada is.
        const QString esperada =
            caso.mostrada.isEmpty() || caso.mostrada.startsWith(u'/') ? caso.mostrada : carpeta() + caso.mostrada;
        form().AsignarFoto(foto(platform::programFolder() + QStringLiteral("/antes.png"), QSize(3, 3)));
        // The form is cleared between rounds so that the same bar code can be confirmed anew. The
        // earlier picture is put back after that, because the last case has to find it still
        // shown.
        form().Inicializa();
        form().AsignarFoto(platform::programFolder() + QStringLiteral("/antes.png")); // shown before: kept when none
        confirmar(Form::kCodigo, QStringLiteral("779"));
        EXPECT_EQ(caja(Form::kDescripcion), QStringLiteral("Yerba"));
        if (esperada.isEmpty()) {
            // With no file found, the 3 x 3 picture stays on view while the path box shows what
            // the article has stored, although that file does not exist.
            EXPECT_EQ(form().PicLogo.Picture.size(), QSize(3, 3));
            EXPECT_EQ(caja(Form::kRutaImagen), guardada); // as stored with the article
            continue;
        }
        EXPECT_EQ(form().PicLogo.Picture.size(), tamanos.value(esperada));
        EXPECT_EQ(form().PicLogo.ToolTipText, esperada);
        EXPECT_EQ(caja(Form::kRutaImagen), esperada);
    }
    EXPECT_EQ(operatorScript().asked().size(), 0);
}

TEST_P(ArticlePicture, APictureFileThatCannotBeReadIsReportedAndTheBoxEmptied)
{
    // A good picture is shown first, so an empty box afterwards means that the unreadable file
    // removed it.
    form().AsignarFoto(foto(carpeta() + QStringLiteral("buena.png"), QSize(4, 4), "PNG"));
    QFile mala(carpeta() + QStringLiteral("mala.jpg"));
    ASSERT_TRUE(mala.open(QIODevice::WriteOnly) && mala.write("no es una imagen") > 0);
    mala.close();
    operatorScript().expect(QStringLiteral("mala.jpg"), platform::vbOK);
    form().AsignarFoto(mala.fileName());
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
    // The size is asserted before the first entry is read, since indexing an empty list would be
    // out of range.
    ASSERT_EQ(operatorScript().asked().size(), 1);
    EXPECT_EQ(operatorScript().asked()[0].title, QStringLiteral("Aviso al operador!!!"));
    EXPECT_EQ(operatorScript().asked()[0].style, platform::vbCritical);

    form().AsignarFoto(foto(carpeta() + QStringLiteral("buena.png"), QSize(4, 4), "PNG"));
    // A missing file is treated differently from an unreadable one: the picture stays, and the
    // tooltip tells about it in place of a message.
    form().AsignarFoto(carpeta() + QStringLiteral("no-existe.jpg"));
    EXPECT_EQ(form().PicLogo.Picture.size(), QSize(4, 4)); // kept
    EXPECT_EQ(form().PicLogo.ToolTipText, QStringLiteral("No existe el archivo..."));
}

struct Descarga {
    const char *nombre;
    Respuesta respuesta;
    QSize tamano; // empty: no picture
    QString mensaje;
};

// A new bar code is confirmed with no picture shown: the picture is asked of the image server.
TEST_P(ArticlePicture, ANewBarCodeDownloadsItsPictureWhenItIsAPicture)
{
    // The address is given without a final slash here and with one in
    // WithoutABarCodeTheDownloadAsksForOne. Both must lead to /UPC/ followed by the code and .png.
    configurar(QStringLiteral("WSImagenes"), m_servidor.direccion(QStringLiteral("/UPC")));
    // The third answer claims to be image/png with status 200 but holds HTML, so it is the content
    // that has to decide. The last one is a good picture that arrives after the limit and must
    // count as not found.
    const Descarga casos[] = {
        {"a PNG",
         {200, png(QSize(30, 20)), "image/png"},
         QSize(30, 20),
         QStringLiteral("Imagen descargada con exito...")},
        {"404",
         {404, "<html>no</html>", "text/html"},
         QSize(),
         QStringLiteral("No se encontro la imagen para el Codigo 779")},
        {"not a picture",
         {200, "<html>Buscando...</html>", "image/png"},
         QSize(),
         QStringLiteral("No se encontro la imagen para el Codigo 779")},
        {"too slow",
         {200, png(QSize(5, 5)), "image/png", 3000},
         QSize(),
         QStringLiteral("No se encontro la imagen para el Codigo 779")},
    };
    for (const Descarga &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The answer for the same path is replaced in each round, and the form is then cleared,
        // since the download is tried when no picture is shown.
        m_servidor.responder("/UPC/779.png", caso.respuesta);
        form().Inicializa();
        confirmar(Form::kCodigo, QStringLiteral("779"));
        EXPECT_EQ(m_servidor.pedidos().last(), QByteArray("/UPC/779.png"));
        EXPECT_EQ(form().lblMensaje, caso.mensaje);
        // A picture that is not set has size 0 x 0, while a default QSize is -1 x -1, so the empty
        // size of a case has to be converted before comparing.
        EXPECT_EQ(form().PicLogo.Picture.size(), caso.tamano.isEmpty() ? QSize(0, 0) : caso.tamano);
        EXPECT_EQ(caja(Form::kRutaImagen), QString());
        EXPECT_EQ(temporales(), QStringList()); // never left behind
    }
}

TEST_P(ArticlePicture, WithoutABarCodeTheDownloadAsksForOne)
{
    configurar(QStringLiteral("WSImagenes"), m_servidor.direccion(QStringLiteral("/UPC/")));
    // The expected path has the code percent-encoded: the blank becomes %20 and the slash %2F. A
    // bare slash would split the code into two path segments.
    m_servidor.responder("/UPC/77%209%2F1.png", {200, png(QSize(6, 6)), "image/png"});
    operatorScript().expect(QStringLiteral("Ingrese el codigo de barras"), platform::vbCancel, QString());
    form().DescargarImagen();
    EXPECT_EQ(form().lblMensaje, QStringLiteral("para descargar la imagen debe informar el codigo de barras..."));
    // Cancelling the question must end the attempt before a request goes out.
    EXPECT_TRUE(m_servidor.pedidos().isEmpty());

    // The blanks at both ends are trimmed and the one inside is kept, so " 77 9/1 " becomes "77
    // 9/1" in the box and in the request.
    operatorScript().expect(QStringLiteral("Ingrese el codigo de barras"), platform::vbOK, QStringLiteral(" 77 9/1 "));
    form().DescargarImagen();
    EXPECT_EQ(caja(Form::kCodigo), QStringLiteral("77 9/1"));
    EXPECT_EQ(m_servidor.pedidos(), QList<QByteArray>{"/UPC/77%209%2F1.png"});
    EXPECT_EQ(form().PicLogo.Picture.size(), QSize(6, 6));
}

TEST_P(ArticlePicture, WithoutAnImageServerNothingIsAsked)
{
    // The bar code is empty too, yet no question is asked: a missing server has to be noticed
    // before the code is requested.
    form().DescargarImagen();
    EXPECT_EQ(form().lblMensaje, QStringLiteral("NO ESTA CONFIGURADO EL SERVIDOR DE IMAGENES"));
    EXPECT_EQ(operatorScript().asked().size(), 0);
}

// A pasted picture is kept as a bitmap in the article's temporary file and drawn fitted into
// the box; saving the article stores it as a JPEG under the article's code, with thumbnails.
TEST_P(ArticlePicture, APastedPictureIsSavedWithTheArticle)
{
    // The clipboard is reached through a function that can be replaced, so the test does not
    // depend on the desktop's. A null image stands for a clipboard without a picture.
    form().portapapeles = [] { return QImage(); };
    operatorScript().expect(QStringLiteral("No hay ninguna imagen en el portapapeles"), platform::vbOK);
    form().CmdPegar_Click();
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
    EXPECT_EQ(operatorScript().asked().last().title, QStringLiteral("Aviso al operador!!!"));

    form().portapapeles = [] {
        QImage imagen(400, 100, QImage::Format_RGB32);
        imagen.fill(Qt::yellow);
        return imagen;
    };
    form().CmdPegar_Click();
    // The article has no code yet, so nothing follows the underscore in the temporary name.
    const QString temporal = carpeta() + QStringLiteral("TMP_.jpg");
    EXPECT_EQ(caja(Form::kRutaImagen), temporal);
    EXPECT_EQ(inicio(temporal, 2), QByteArray("BM")); // the bitmap, whatever the extension
    // The picture of 400 x 100 is halved to 200 x 50 to fit the width, and the 75 above it centres
    // it in a height of 200: (200 - 50) / 2.
    EXPECT_EQ(form().PicLogo.dibujo, QRectF(0, 75, 200, 50));

    form().txtFields[Form::kCodigo].Text = QStringLiteral("7790009");
    form().txtFields[Form::kDescripcion].Text = QStringLiteral("Con foto");
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    // The first article gets code 1, and the file is named after the code without its padding.
    const QString guardada = carpeta() + QStringLiteral("1.jpg");
    EXPECT_EQ(scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")), guardada);
    EXPECT_EQ(inicio(guardada, 3), QByteArray("\xFF\xD8\xFF")); // a real JPEG
    EXPECT_EQ(QImage(guardada).size(), QSize(400, 100));
    // Both thumbnails keep the 4 to 1 shape of the picture: 20 x 5 in folder thumbs0 and 300 x 75
    // in thumbs4.
    for (const auto &[n, tamano] : {std::pair{0, QSize(20, 5)}, std::pair{4, QSize(300, 75)}}) {
        const QString miniatura = carpeta() + QStringLiteral("thumbs%1/1.bmp").arg(n);
        EXPECT_EQ(QImageReader::imageFormat(miniatura), QByteArray("bmp"));
        EXPECT_EQ(QImage(miniatura).size(), tamano);
    }
}

TEST_P(ArticlePicture, AChosenFileIsShownAndQuitarRemovesThePicture)
{
    const QString elegida = foto(platform::programFolder() + QStringLiteral("/elegida.gif"), QSize(8, 9), "PNG");
    // The chooser captures this variable by reference, so one chooser plays both parts: without a
    // value it is a cancelled dialog, and once assigned it is the chosen file.
    std::optional<QString> respuesta;
    platform::suite::CmdDlg::setChooser([&](const QString &titulo, const QString &filtro) {
        EXPECT_EQ(titulo, QStringLiteral("Buscar Archivos"));
        EXPECT_EQ(filtro, QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico"));
        return respuesta;
    });
    form().CmdBuscar1_Click(); // cancelled
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
    // The blank added to the path must be trimmed, or the file would not be found.
    respuesta = elegida + QStringLiteral(" ");
    form().CmdBuscar1_Click();
    EXPECT_EQ(caja(Form::kRutaImagen), elegida);
    EXPECT_EQ(form().PicLogo.Picture.size(), QSize(8, 9)); // a PNG named .gif: read by its content

    form().CmdQuitar1_Click();
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
    // The loaded image is held apart from the picture on view, so removing has to clear both;
    // otherwise a later save could still find it.
    EXPECT_TRUE(form().imglogo.isNull());
    EXPECT_EQ(caja(Form::kRutaImagen), QString());
    EXPECT_TRUE(QFile::exists(elegida)); // the file stays
}

// A camera's picture (50 megapixels, above Qt's own decoding bound) chosen or pasted is kept
// reduced, stored with the article and thumbnailed.
TEST_P(ArticlePicture, ACameraPictureIsStoredAndThumbnailed)
{
    // The picture has 49,994,180 pixels, which at four bytes each take about 200 MB once decoded.
    const QSize camara(8660, 5773);
    const QSize guardado = articles::TamanoGuardado(camara);
    // The expected size comes from the program's own function, so these two checks make sure that
    // it really is a reduction and that it keeps the proportions. The products are made in 64 bits
    // to rule out overflow.
    ASSERT_LT(qint64(guardado.width()) * guardado.height(), qint64(camara.width()) * camara.height());
    EXPECT_NEAR(double(guardado.width()) / guardado.height(), double(camara.width()) / camara.height(), 0.001);
    const QString elegida = foto(platform::programFolder() + QStringLiteral("/DSC0001.JPG"), camara);
    platform::suite::CmdDlg::setChooser([&](const QString &, const QString &) { return std::optional(elegida); });
    for (const bool pegada : {false, true}) {
        SCOPED_TRACE(pegada ? "pasted" : "chosen");
        // The first round leaves files in the folder, and removing them makes the second one prove
        // that pasting creates its own.
        QDir(carpeta()).removeRecursively();
        form().Inicializa();
        if (pegada) {
            // The size is captured by value because the function is stored in the form, which
            // outlives this test's local variables.
            form().portapapeles = [camara] {
                QImage imagen(camara, QImage::Format_RGB32);
                imagen.fill(Qt::darkCyan);
                return imagen;
            };
            form().CmdPegar_Click();
        } else {
            form().CmdBuscar1_Click();
        }
        ASSERT_EQ(form().PicLogo.Picture.size(), guardado);
        // Different bar codes make both rounds register a new article, and the file names then
        // follow the code each one receives.
        form().txtFields[Form::kCodigo].Text = pegada ? QStringLiteral("7790002") : QStringLiteral("7790001");
        form().txtFields[Form::kDescripcion].Text = QStringLiteral("Con foto de camara");
        form().CmdAlta_Click();
        ASSERT_FALSE(form().error());
        const QString id = form().CodArtNuevo.trimmed();
        // The reader takes the size from the file's header, without decoding the picture.
        EXPECT_EQ(QImageReader(carpeta() + id + QStringLiteral(".jpg")).size(), guardado);
        for (int n = 0; n < 5; ++n) {
            const QString miniatura = carpeta() + QStringLiteral("thumbs%1/%2.bmp").arg(n).arg(id);
            const QSize tamano = QImageReader(miniatura).size();
            EXPECT_TRUE(tamano.isValid()) << miniatura.toStdString();
            // The folder number is also the index into the list of thumbnail sizes, and the
            // expected size is worked out from the reduced picture, not from the camera's.
            EXPECT_EQ(tamano, Rt_ImgThumbs::TamanoMiniatura(guardado, Rt_ImgThumbs::TamanosMiniatura()[n]));
        }
    }
    EXPECT_EQ(operatorScript().asked().size(), 0);
}

// A picture that cannot be decoded even so is refused with a message naming its file.
TEST_P(ArticlePicture, APictureTooLargeToDecodeIsRefusedByName)
{
    // a PNG whose header announces 30000 x 30000 pixels: 3.6 GB once decoded
    const auto crc = [](const QByteArray &datos) {
        // This is the CRC-32 that PNG uses: it starts with all bits set, handles the low bit first
        // and is inverted at the end. The checksums have to be right, or a decoder could reject
        // the file as damaged before its size matters.
        quint32 c = 0xFFFFFFFFu;
        for (const char b : datos) {
            c ^= quint8(b);
            // 0u - (c & 1u) is all ones when the low bit is set and zero when it is not, so the
            // polynomial is applied just when a one is shifted out.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto grande = [](quint32 valor) {
        // PNG numbers go with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
        // Starting from a QByteArray makes each + append a byte rather than add numbers.
        return QByteArray(1, char(valor >> 24)) + char(valor >> 16) + char(valor >> 8) + char(valor);
    };
    const auto bloque = [&](const char *tipo, const QByteArray &datos) {
        // The checksum covers the type and the data, while the length counts the data alone. IEND
        // therefore has length 0 and still a checksum over its four letters.
        const QByteArray cuerpo = QByteArray(tipo) + datos;
        return grande(quint32(datos.size())) + cuerpo + grande(crc(cuerpo));
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. The five bytes
    // after the sizes mean 8 bits per channel, colour with alpha and default methods. qCompress()
    // puts a 4-byte length before the zlib stream, which PNG does not have, so mid(4) removes it.
    // The few bytes of data do not fill the picture, as it has to be refused on its announced
    // size.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8)
        + bloque("IHDR", grande(30000) + grande(30000) + QByteArray("\x08\x06\x00\x00\x00", 5))
        + bloque("IDAT", qCompress(QByteArray(16, '\0')).mid(4)) + bloque("IEND", QByteArray());
    const QString ruta = platform::programFolder() + QStringLiteral("/enorme.png");
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly) && archivo.write(png) == png.size());
    archivo.close();
    // The message must name both the file and the announced dimensions, so the operator knows
    // which picture to reduce.
    operatorScript().expect(QStringLiteral("No se puede leer la imagen ") + ruta
                                + QStringLiteral(": la imagen de "
                                                 "30000 x 30000"),
                            platform::vbOK);
    form().AsignarFoto(ruta);
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
}

// The picture of the article shown before is no picture of the next bar code's article.
TEST_P(ArticlePicture, AnotherBarCodeDropsThePictureShownBefore)
{
    articulo(QStringLiteral("5"), QStringLiteral("779"), QStringLiteral("Yerba"));
    foto(carpeta() + QStringLiteral("779.jpg"), QSize(12, 9));
    confirmar(Form::kCodigo, QStringLiteral("779"));
    ASSERT_EQ(form().PicLogo.Picture.size(), QSize(12, 9));
    // No article, picture file or image server answers for 780, so whatever is still shown after
    // this would have come from 779.
    confirmar(Form::kCodigo, QStringLiteral("780"));
    EXPECT_TRUE(form().PicLogo.Picture.isNull());
    EXPECT_EQ(caja(Form::kRutaImagen), QString());
}

// A stored article whose code holds a path keeps its row but never a picture file outside the
// picture folder; the operator is told why its picture is not kept.
TEST_P(ArticlePicture, AnArticleCodeThatIsNoFileNameKeepsThePictureOut)
{
    QDir(platform::programFolder()).mkpath(QStringLiteral("sub"));
    // Used as a file name, this code would climb out of the picture folder, which is what the save
    // has to prevent.
    articulo(QStringLiteral("../../fuera"), QStringLiteral("779"), QStringLiteral("Yerba"));
    confirmar(Form::kCodigo, QStringLiteral("779"));
    ASSERT_EQ(caja(Form::kIdArticulo).trimmed(), QStringLiteral("../../fuera"));
    form().portapapeles = [] {
        QImage imagen(40, 30, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        return imagen;
    };
    form().CmdPegar_Click();
    EXPECT_EQ(caja(Form::kRutaImagen), carpeta() + QStringLiteral("TMP_.jpg")); // the code left out
    form().txtFields[Form::kDescripcion].Text = QStringLiteral("Yerba con foto");
    // The message is a notice and not a refusal: the save goes on, the new description is stored
    // and error() stays false. Just the picture is left out, with its path empty in the row.
    operatorScript().expect(QStringLiteral("La imagen no se guarda: el código de artículo \"../../fuera\""),
                            platform::vbOK);
    form().CmdAlta_Click();
    ASSERT_FALSE(form().error());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS")), QStringLiteral("Yerba con foto"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS")), QString());
    const QDir programa(platform::programFolder());
    // These are the places the code would lead to. From img/, ../../fuera.jpg is in the parent of
    // the program folder; from a thumbnail folder such as img/thumbs0/, ../../fuera.bmp is in the
    // program folder itself.
    for (const QString &fuera : {programa.absoluteFilePath(QStringLiteral("../fuera.jpg")),
                                 programa.absoluteFilePath(QStringLiteral("fuera.jpg")),
                                 programa.absoluteFilePath(QStringLiteral("fuera.bmp"))})
        EXPECT_FALSE(QFile::exists(fuera)) << fuera.toStdString();
}

IMAESTROS_DATABASE_TESTS(ArticlePicture);

} // namespace
