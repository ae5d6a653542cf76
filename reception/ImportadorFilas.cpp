// The import's groups of rows: each group is one GrupoTransaccion, written by the writer the
// connection's engine calls for. A failure that is no row's (a lost connection, a
// transaction that cannot begin) is the operator's to decide.

#include "ErroresRecepcion.h"
#include "EscritorGrupo.h"
#include "GrupoTransaccion.h"
#include "ImportadorInterno.h"
#include "PreparadorLineas.h"

#include "core/MostrarError.h"
#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/ado/Connection.h"
#include "platform/ui/Operator.h"

namespace recepcion {

namespace {

int &tamanoGrupo()
{
    static int filas = 2000;
    return filas;
}

// A group of long lines closes before its rows add up to more than this many characters.
constexpr qint64 kBytesPorGrupo = qint64(16) << 20;

ImportadorTabla::Escritura &escritura()
{
    static ImportadorTabla::Escritura e = ImportadorTabla::Escritura::Automatica;
    return e;
}

} // namespace

void ImportadorTabla::setTamanoGrupo(int filas) { tamanoGrupo() = std::max(1, filas); }

void ImportadorTabla::setEscritura(Escritura e) { escritura() = e; }

ImportadorTabla::ImportadorTabla(ContextoImportacion &contexto)
    : m_ctx(contexto), m_filas(contexto.db.gCnn),
      m_escritor(
          EscritorGrupo::para(contexto.db.gCnn, m_filas, contexto.soloAltas, escritura() == Escritura::FilaPorFila))
{}

ImportadorTabla::~ImportadorTabla() = default;

void ImportadorTabla::agregar(Operacion operacion)
{
    // A group that cannot begin holds nothing yet: the row waits for the operator and is
    // added to the group begun next, never dropped.
    while (!m_grupo) {
        try {
            m_grupo = std::make_unique<GrupoTransaccion>(m_ctx.db.gCnn, *m_escritor,
                                                         SalidaGrupo{m_ctx.errores, m_ctx.estado, m_plan});
        } catch (const platform::RuntimeError &e) {
            if (!seguirTrasFalla(e))
                return;
        }
    }
    try {
        m_grupo->agregar(std::move(operacion));
    } catch (const platform::RuntimeError &e) {
        fallaDeEjecucion(e);
        return;
    }
    if (m_grupo->terminado())
        m_grupo.reset();
    else if (int(m_grupo->operaciones()) >= tamanoGrupo() || m_grupo->bytes() >= kBytesPorGrupo)
        confirmarGrupo();
}

void ImportadorTabla::confirmarGrupo()
{
    if (!m_grupo)
        return;
    try {
        m_grupo->confirmar();
        if (m_preparador)
            m_preparador->desechar(m_grupo->soltar());
        m_grupo.reset();
    } catch (const platform::RuntimeError &e) {
        fallaDeEjecucion(e);
    }
}

// The run cannot go on as it was: the operator decides (the unattended run leaves). Retry
// reopens a lost connection; Retry and Ignore go on. Leaving ends the table and the run.
bool ImportadorTabla::seguirTrasFalla(const platform::RuntimeError &error)
{
    platform::logger().error(
        QStringLiteral("Importación de %1 interrumpida: %2").arg(m_plan->tabla, error.Description()));
    const bool conexion = esConexionPerdida(error, m_ctx.db.gCnn.errors());
    if (conexion)
        m_filas.descartar();
    const int respuesta = ModGlobal::MostrarError(error, 18, QStringLiteral("ImportarTabla"));
    if (respuesta == platform::vbRetry && conexion)
        m_ctx.db.ReintentaConectar();
    if (respuesta == platform::vbRetry || respuesta == platform::vbIgnore)
        return true;
    m_grupo.reset(); // a connection still open keeps no half group
    m_fallida = true;
    m_ctx.estado.ProcesoCancelado = true;
    return false;
}

// A failure under a group of rows: while the run goes on, what is left of the group is
// written again row by row.
void ImportadorTabla::fallaDeEjecucion(platform::RuntimeError error)
{
    while (seguirTrasFalla(error) && m_grupo) {
        try {
            m_grupo->repetirFilaPorFila();
            m_grupo.reset();
            return;
        } catch (const platform::RuntimeError &otra) {
            error = otra;
        }
    }
}

} // namespace recepcion
