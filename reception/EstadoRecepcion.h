#pragma once

#include <QElapsedTimer>
#include <QString>

// The state a reception keeps while it runs, and what it shows meanwhile.
namespace recepcion {

// The reception form's counters and flags (its form-level variables).
struct EstadoRecepcion {
    bool ProcesoCancelado = false; // the last validation failed, or the last run was declined, stopped or failed
    bool FaltaControl = false;     // the package has no control file, or one that cannot be used
    QString ControlInutilizable;   // why a control file that is there cannot be used ("" when missing)
    long CantInserciones = 0;
    long CantModificaciones = 0;
    long CantErrores = 0;
    long RegistrosRecibidos = 0;    // data lines read
    bool FinalizarPrograma = false; // the calendar question ends the program
    bool Interrumpir = false;       // the operator asked to stop: the run ends at the next row
    void reiniciarContadores() { CantInserciones = CantModificaciones = CantErrores = 0; }
};

// What a reception shows while it works. The form draws it on its labels and progress bar;
// the unattended run and the tests ignore it or record it. Calls come at most every 100 ms
// and once at the end of each table.
class VistaRecepcion {
public:
    virtual ~VistaRecepcion() = default;
    virtual void actualizando(const QString &texto) { Q_UNUSED(texto) }          // lblActualizando
    virtual void contadores(long inserciones, long modificaciones, long errores) // lblInserts...
    {
        Q_UNUSED(inserciones)
        Q_UNUSED(modificaciones)
        Q_UNUSED(errores)
    }
    // After each table: `valor` tables done of `maximo`.
    virtual void avance(int valor, int maximo)
    {
        Q_UNUSED(valor)
        Q_UNUSED(maximo)
    }
    // The package read so far: bytes of its table files read, of `total`, the bytes of every
    // table file the run imports (known before its first table). The bar follows this.
    virtual void avanceBytes(qint64 leidos, qint64 total)
    {
        Q_UNUSED(leidos)
        Q_UNUSED(total)
    }
    // Lets the window take its pending events (the run is on the interface thread).
    virtual void atender() {}
};

// True at most once every `intervalo` milliseconds (the first call included).
class Refresco {
public:
    explicit Refresco(int intervalo = 100) : m_intervalo(intervalo) {}
    bool toca()
    {
        if (m_reloj.isValid() && m_reloj.elapsed() < m_intervalo)
            return false;
        m_reloj.start();
        return true;
    }

private:
    int m_intervalo;
    QElapsedTimer m_reloj;
};

} // namespace recepcion
