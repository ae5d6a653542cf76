#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ado {
class Command;
class Connection;
class Recordset;
} // namespace ado

namespace recepcion {

using Valores = std::vector<platform::Variant>;

// Runs the reception's statements with the values of one row. A statement is written once
// with "?" where each value goes; it is prepared once as an ado::Command and run again with
// each row's values bound to its parameters, so a value never becomes part of a statement.
// Failures raise the connection's RuntimeError (its Errors keep the details).
class EscritorFilas {
public:
    explicit EscritorFilas(ado::Connection &cnn);
    ~EscritorFilas();
    EscritorFilas(const EscritorFilas &) = delete;
    EscritorFilas &operator=(const EscritorFilas &) = delete;

    // Runs an action statement; returns the rows affected (-1 when unknown).
    long ejecuta(const QString &sentencia, const Valores &valores);
    // The same with the values where they lie (the rows of a multi-row statement).
    long ejecuta(const QString &sentencia, const std::vector<const platform::Variant *> &valores);
    // Runs a query; true when it gives at least one row.
    bool hayFila(const QString &sentencia, const Valores &valores);
    // Runs a query; the values of each of its rows.
    std::vector<Valores> filas(const QString &sentencia, const Valores &valores);

    // Lets the prepared statements go (those of a lost connection, which on SQLite would keep
    // its open transaction, and its locks, alive); they are prepared again on their next use.
    void descartar();
    // Lets one statement go: it is prepared again, and planned anew, on its next use.
    void descartar(const QString &sentencia);

    // A savepoint of the transaction in hand (EngineTraits): taken, gone back to (undoing the
    // writes after it, a failed one included, and letting it go) or let go. A transaction that
    // cannot go back raises.
    void guardar(const QString &punto);
    void volver(const QString &punto);
    void soltar(const QString &punto);
    // Whether the transaction needs a savepoint before a statement to go on after its failure
    // (false where the engine undoes a failed statement alone).
    bool necesitaGuardado() const { return m_guarda; }

    ado::Connection &conexion() { return m_cnn; }

    // The statement with its values written in, for a log line.
    static QString texto(const QString &sentencia, const Valores &valores);

private:
    std::shared_ptr<ado::Recordset> ejecutaComando(const QString &sentencia, const Valores &valores, long *afectadas);
    // The command of `sentencia`, made for values of the kinds `valorEn` gives when new.
    template <typename ValorEn> ado::Command &comando(const QString &sentencia, size_t valores, ValorEn valorEn);
    ado::Connection &m_cnn;
    const bool m_guarda; // the engine needs a savepoint to go on after a failed statement
    std::unordered_map<QString, std::unique_ptr<ado::Command>> m_comandos;
    // The statements used last, found by their text's address: a row runs the same few long
    // statements, which would otherwise be hashed and compared whole at every use. Each keeps
    // its text, so that no other text can come to have its address.
    struct Reciente {
        QString sentencia;
        ado::Command *comando = nullptr;
    };
    Reciente m_recientes[16];
    size_t m_proximoReciente = 0;
};

// A value as an SQL literal (text between apostrophes with its own apostrophes doubled,
// numbers with a decimal point, dates as yyyy-mm-ddThh:mm:ss, Null as NULL).
QString literal(const platform::Variant &valor);

} // namespace recepcion
