#include "Instantanea.h"

#include "platform/RuntimeError.h"
#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"

namespace envio {

Instantanea::Instantanea(ado::Connection &cnn) : m_cnn(cnn)
{
    m_cnn.BeginTrans(); // SQLite: BEGIN IMMEDIATE
    m_abierta = true;
    try {
        const QString nivel = m_cnn.traits().snapshotStatement();
        if (!nivel.isEmpty())
            m_cnn.Execute(nivel);
    } catch (...) {
        deshacer();
        throw;
    }
}

Instantanea::~Instantanea() { deshacer(); }

void Instantanea::confirmar()
{
    if (!m_abierta)
        return;
    m_abierta = false;
    try {
        m_cnn.CommitTrans();
    } catch (...) {
        try {
            m_cnn.RollbackTrans();
        } catch (const platform::RuntimeError &) {
            // the commit's own failure is the one reported
        }
        restablecerNivel();
        throw;
    }
    restablecerNivel();
}

void Instantanea::deshacer()
{
    if (!m_abierta)
        return;
    m_abierta = false;
    try {
        m_cnn.RollbackTrans();
    } catch (const platform::RuntimeError &) {
        // already ended by the engine, or the connection is gone
    }
    restablecerNivel();
}

// An engine that keeps the snapshot's level for the session gets the connection's own back.
void Instantanea::restablecerNivel()
{
    const QString nivel = m_cnn.traits().endSnapshotStatement(m_cnn.IsolationLevel());
    if (nivel.isEmpty())
        return;
    try {
        m_cnn.Execute(nivel);
    } catch (const platform::RuntimeError &) {
        // a lost connection is reported by the next statement
    }
}

bool Instantanea::esConflicto(const ado::Connection &cnn)
{
    const ado::Errors &errores = cnn.errors();
    for (int i = 0; i < errores.Count(); ++i) {
        const ado::Error &e = errores.Item(i);
        // serialization failure (PostgreSQL, SQL Server's deadlock victim), snapshot update
        // conflict (SQL Server), "cannot serialize access" (Oracle)
        if (e.SQLState == QLatin1String("40001") || e.NativeError == 1205 || e.NativeError == 3960
            || e.NativeError == 8177)
            return true;
    }
    return false;
}

} // namespace envio
