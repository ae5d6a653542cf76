/*
 * Keeps a database transaction tied to a scope and classifies a failed call as lost connection,
 * busy database or values refused by the engine. The classifiers and the message builder look only
 * at the exception and the first entry of the error collection. They can therefore run after a
 * rollback, because deshacer puts that collection back.
 */
#include "Transaccion.h"

#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Types.h"
#include "platform/suite/Funciones.h"

#include <algorithm>
#include <iterator>

namespace recepcion {

Transaccion::Transaccion(ado::Connection &cnn) : m_cnn(cnn)
{
    m_cnn.BeginTrans();
    // Set only once BeginTrans has returned: if it throws, no object exists and no rollback is
    // tried.
    m_abierta = true;
}

Transaccion::~Transaccion() { deshacer(); }

void Transaccion::confirmar()
{
    m_cnn.CommitTrans();
    // A CommitTrans that throws leaves the flag set, so the destructor still rolls back.
    m_abierta = false;
}

void Transaccion::deshacer()
{
    if (!m_abierta)
        return;
    // Cleared before the attempt, so the destructor does not repeat a rollback that was already
    // tried, even a failed one.
    m_abierta = false;
    // A copy, not a reference: RollbackTrans may change the connection's own collection.
    const ado::Errors errores = m_cnn.errors();
    try {
        m_cnn.RollbackTrans();
    } catch (const platform::RuntimeError &) {
        // the engine ended the transaction already, or the connection is gone with it
    }
    m_cnn.errors() = errores;
}

bool esConexionPerdida(const platform::RuntimeError &error, const ado::Errors &errores)
{
    if (error.Number() == ado::errnum::ConnectionClosed)
        return true;
    // The generic number alone proves nothing; the first native error must confirm the broken
    // link.
    return error.Number() == ado::errnum::GenericFailure && !errores.isEmpty()
        && errores.Item(0).NativeError == ado::native::CommunicationLink;
}

bool esBaseOcupada(const platform::RuntimeError &error, const ado::Errors &errores)
{
    if (error.Number() == ado::errnum::Timeout)
        return true;
    const long nativo = errores.isEmpty() ? 0 : errores.Item(0).NativeError;
    return nativo == ado::native::LockTimeout || nativo == ado::native::LockLost;
}

bool esEstadoDeConexion(const platform::RuntimeError &error, const ado::Errors &errores)
{
    return esConexionPerdida(error, errores) || esBaseOcupada(error, errores);
}

bool esRechazoPropio(const ado::Errors &errores)
{
    // SQL Server's numbers for a value its column's type cannot take, as every engine reports them
    static constexpr long propios[] = {206,
                                       220,
                                       235,
                                       241,
                                       242,
                                       244,
                                       245,
                                       248,
                                       ado::native::NullNotAllowed,
                                       8114,
                                       8115,
                                       8134,
                                       ado::native::StringTruncated};
    // Only the first error counts: 8115 there gives true, while an empty collection yields 0.
    const long nativo = errores.isEmpty() ? 0 : errores.Item(0).NativeError;
    return std::find(std::begin(propios), std::end(propios), nativo) != std::end(propios);
}

QString motivoDe(const platform::RuntimeError &error, const ado::Errors &errores)
{
    const long nativo = errores.isEmpty() ? 0 : errores.Item(0).NativeError;
    const QString descripcion = errores.isEmpty() ? error.Description() : errores.Item(0).Description;
    const QString texto = platform::suite::gFunciones().LimpiarTexto(descripcion).simplified();
    // Without a native number the text omits it. The number is filled in first, so a "%1" inside
    // the description stays literal.
    return nativo ? QStringLiteral("error %1 de la base de datos: %2").arg(nativo).arg(texto)
                  : QStringLiteral("error de la base de datos: %1").arg(texto);
}

} // namespace recepcion
