// The reading thread of a table's import: stopped while it waits on a full queue, it ends at
// once and the open group is rolled back; a failure thrown on it reaches the caller, after
// the lines read before it, and the thread ends with no hang.

#include "PaqueteDePrueba.h"
#include "ReceptionDatabase.h"
#include "tests/core/QtPrint.h"

#include "package/LineReader.h"
#include "reception/PreparadorLineas.h"
#include "reception/RecepcionMaestros.h"

#include "db/DB_Dll.h"
#include "platform/ado/Recordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <stdexcept>

namespace {

using recepcion::Leida;
using recepcion::PlanTabla;
using recepcion::PreparadorLineas;
using Reloj = std::chrono::steady_clock;

constexpr size_t kLote = PreparadorLineas::kLineasPorLote;
constexpr size_t kAdelante = PreparadorLineas::kLotesAdelante;

// A data file of `lineas` lines of one value each.
QString archivoDe(const QTemporaryDir &dir, size_t lineas)
{
    const QString ruta = dir.filePath(QStringLiteral("TABLA.DAT"));
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (size_t i = 1; i <= lineas; ++i)
        f.write(QByteArray::number(qulonglong(i)) + "\t\r\n");
    return ruta;
}

// A table without a key: each line is read and counted, and comes to nothing.
std::shared_ptr<const PlanTabla> planSinClave()
{
    auto plan = std::make_shared<PlanTabla>();
    plan->tabla = QStringLiteral("TABLA");
    return plan;
}

// Waits until the reading thread has filled the queue (false after a few seconds).
bool colaLlena(const PreparadorLineas &preparador)
{
    const auto limite = Reloj::now() + std::chrono::seconds(20);
    while (preparador.lotesEnEspera() < kAdelante) {
        if (Reloj::now() > limite)
            return false;
        QThread::msleep(5);
    }
    QThread::msleep(50); // the next batch is ready and waits for room
    return true;
}

TEST(LineReading, StoppedWhileItsThreadWaitsOnAFullQueueItEndsAtOnce)
{
    QTemporaryDir dir;
    const QString ruta = archivoDe(dir, (kAdelante + 4) * kLote);
    for (const bool porDestructor : {false, true}) {
        SCOPED_TRACE(porDestructor ? "destroyed" : "closed");
        Reloj::time_point antes;
        {
            PreparadorLineas preparador(planSinClave());
            ASSERT_TRUE(preparador.abrir(ruta).ok());
            std::vector<Leida> lote;
            ASSERT_TRUE(preparador.tomar(lote));
            ASSERT_EQ(lote.size(), kLote);
            EXPECT_EQ(lote.front().numero, 1);
            EXPECT_EQ(lote.front().paso, Leida::Paso::Nada);
            ASSERT_TRUE(colaLlena(preparador));
            EXPECT_EQ(preparador.lotesEnEspera(), kAdelante); // it reads no further ahead
            antes = Reloj::now();
            if (!porDestructor) {
                EXPECT_EQ(preparador.cerrar(), QString());
            }
        }
        EXPECT_LT(Reloj::now() - antes, std::chrono::seconds(5));
    }
}

// Waits until the reading thread stops for room: what waits no longer grows.
qint64 quieto(const PreparadorLineas &preparador)
{
    const auto limite = Reloj::now() + std::chrono::seconds(20);
    qint64 antes = -1;
    while (Reloj::now() < limite) {
        QThread::msleep(100);
        const qint64 ahora = preparador.bytesEnEspera();
        if (ahora > 0 && ahora == antes)
            return ahora;
        antes = ahora;
    }
    return antes;
}

// Lines up to the longest a package carries are read ahead by bytes, not by lines: what
// waits stays within kBytesAdelante and one batch, and every line still arrives in order.
TEST(LineReading, LongLinesAreReadAheadWithinABoundInBytes)
{
    const qint64 kCota =
        PreparadorLineas::kBytesAdelante + PreparadorLineas::kBytesPorLote + package::LineReader::kMaxLineBytes;
    for (const qsizetype largo : {qsizetype(256) << 10, package::LineReader::kMaxLineBytes - 2}) {
        SCOPED_TRACE(largo);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("TABLA.DAT"));
        const int lineas = int(3 * kCota / largo);
        {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int i = 1; i <= lineas; ++i)
                f.write(QByteArray::number(i) + '\t' + QByteArray(largo - 10, 'x') + "\t\r\n");
        }
        PreparadorLineas preparador(planSinClave());
        ASSERT_TRUE(preparador.abrir(ruta).ok());
        const qint64 enEspera = quieto(preparador);
        EXPECT_GT(enEspera, 0);
        EXPECT_LE(enEspera, kCota);
        std::vector<Leida> lote;
        long numero = 0;
        while (preparador.tomar(lote)) {
            qint64 peso = 0;
            for (const Leida &l : lote) {
                EXPECT_EQ(l.numero, ++numero);
                peso += l.linea.size();
            }
            EXPECT_LE(peso, PreparadorLineas::kBytesPorLote + largo);
            EXPECT_LE(preparador.bytesEnEspera(), kCota);
        }
        EXPECT_EQ(numero, lineas);
    }
}

// Throws on the line numbered kFallaEn.
constexpr long kFallaEn = long(3 * kLote + 10);
void prepararHastaFallar(const PlanTabla &plan, Leida &leida)
{
    if (leida.numero == kFallaEn)
        throw std::runtime_error("falla de prueba en la lectura");
    PreparadorLineas::preparar(plan, leida);
}

TEST(LineReading, AFailureOnTheReadingThreadReachesTheCallerAfterTheLinesBeforeIt)
{
    QTemporaryDir dir;
    for (const size_t lineas : {size_t(kFallaEn), (kAdelante + 6) * kLote}) {
        SCOPED_TRACE(lineas);
        const QString ruta = archivoDe(dir, lineas);
        PreparadorLineas preparador(planSinClave(), &prepararHastaFallar);
        ASSERT_TRUE(preparador.abrir(ruta).ok());
        std::vector<Leida> lote;
        long tomadas = 0;
        QString falla;
        try {
            while (preparador.tomar(lote)) {
                for (const Leida &l : lote)
                    ASSERT_EQ(l.numero, ++tomadas);
            }
        } catch (const std::runtime_error &e) {
            falla = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(falla, QStringLiteral("falla de prueba en la lectura"));
        // The whole batches before the failing line; the one it was in is lost with it.
        EXPECT_EQ(tomadas, long(3 * kLote));
        EXPECT_EQ(preparador.cerrar(), QString());
    }
}

TEST(LineReading, AFailureOnTheFirstLineIsRaisedByTheFirstTake)
{
    QTemporaryDir dir;
    const QString ruta = archivoDe(dir, 5);
    PreparadorLineas preparador(
        planSinClave(), [](const PlanTabla &, Leida &) { throw std::runtime_error("falla de prueba en la lectura"); });
    ASSERT_TRUE(preparador.abrir(ruta).ok());
    std::vector<Leida> lote;
    EXPECT_THROW(preparador.tomar(lote), std::runtime_error);
}

// Interrupts the run once, at its first progress, after the reading thread filled its queue.
class InterrumpeConLaColaLlena : public recepcion::VistaRecepcion {
public:
    recepcion::EstadoRecepcion *estado = nullptr;
    void atender() override
    {
        if (m_hecho)
            return;
        m_hecho = true;
        QThread::msleep(500); // thousands of lines read ahead by now
        estado->Interrumpir = true;
    }

private:
    bool m_hecho = false;
};

class ReceptionReading : public ReceptionDatabaseTest {};

TEST_P(ReceptionReading, AnInterruptionWhileTheReadingWaitsRollsTheGroupBackAndEnds)
{
    const QStringList kUnidad = {"IdUnidad", "Descripcion", "Abreviatura", "Decimales", "RECEPCION", "TRANSMISION"};
    QStringList lineas;
    for (size_t i = 0; i < (kAdelante + 8) * kLote; ++i)
        lineas << fila({QString::number(i).rightJustified(4), QStringLiteral("Unidad %1").arg(i), "U", "0"});
    PaqueteDePrueba paquete;
    paquete.tabla("V_TA_UNIDAD", kUnidad, lineas);
    const QString zip = QDir(home()).filePath(QStringLiteral("paquete.zip"));
    ASSERT_TRUE(paquete.escribir(zip).ok());

    ado::Recordset rsTabla;
    gDB().AbrirRecordset(QStringLiteral("SELECT * FROM MV_TRANSMISIONES"), rsTabla, &gDB().gCnn, ado::adOpenDynamic,
                         ado::adLockOptimistic, -1, true);
    recepcion::RecepcionMaestros recepcion(gDB());
    InterrumpeConLaColaLlena vista;
    vista.estado = &recepcion.estado;
    recepcion.setVista(&vista);
    const auto antes = Reloj::now();
    const recepcion::ResumenRecepcion r = recepcion.RecibirMaestros({"1", "Ana", zip, false}, rsTabla);
    gDB().CierraRecordset(rsTabla);
    EXPECT_LT(Reloj::now() - antes, std::chrono::seconds(30));
    EXPECT_EQ(r.fin, recepcion::FinRecepcion::Detenida) << r.motivo.toStdString();
    // The open group held the first line: rolled back, as if never read.
    EXPECT_EQ(count("V_TA_UNIDAD"), 0);
    EXPECT_EQ(r.leidos, 0);
    EXPECT_EQ(r.inserciones, 0);
}

IMAESTROS_DATABASE_TESTS(ReceptionReading);

} // namespace
