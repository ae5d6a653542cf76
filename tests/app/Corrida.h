#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace apptest {

// One run of a program, started and left to go on while the test watches it, as cron or an
// operator starts it beside another. DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed
// (a desktop run gets the offscreen platform) before `entorno` is applied.
class Corrida {
public:
    Corrida(const QString &programa, const QStringList &argumentos, const QMap<QString, QString> &entorno,
            bool escritorio = false);
    ~Corrida();
    Corrida(const Corrida &) = delete;
    Corrida &operator=(const Corrida &) = delete;

    qint64 pid() const { return m_pid; } // also once it ended
    bool corriendo();
    void detener();
    void seguir();
    void matar();
    // Milliseconds from the start until standard error held `texto`; -1 when it ended first
    // or `limite` passed.
    qint64 hastaQueDiga(const QString &texto, int limite = 30000);
    // The exit status, -1 when it crashed or did not end within two minutes.
    int fin();
    double segundos() const { return m_segundos; }
    const QString &salida() const { return m_salida; }
    const QString &error() const { return m_error; }
    std::string diagnostico() const;

private:
    void leer();

    QProcess m_proceso;
    qint64 m_pid = 0;
    QElapsedTimer m_reloj;
    QString m_error;
    QString m_salida;
    double m_segundos = 0;
};

// Stops `c` inside one of its write transactions, as `escribiendo` tells them; false when it
// ended first.
bool detenerEscribiendo(Corrida &c, const std::function<bool()> &escribiendo);

} // namespace apptest
