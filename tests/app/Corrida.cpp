#include "Corrida.h"

#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace apptest {

Corrida::Corrida(const QString &programa, const QStringList &argumentos, const QMap<QString, QString> &entorno,
                 bool escritorio)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(variable));
    if (escritorio)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = entorno.cbegin(); it != entorno.cend(); ++it)
        env.insert(it.key(), it.value());
    m_proceso.setProcessEnvironment(env);
    m_reloj.start();
    m_proceso.start(programa, argumentos);
    m_proceso.waitForStarted();
    m_pid = m_proceso.processId();
}

Corrida::~Corrida()
{
    if (m_proceso.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_pid), SIGCONT);
        matar();
    }
}

bool Corrida::corriendo() { return m_proceso.state() == QProcess::Running && !m_proceso.waitForFinished(0); }

void Corrida::detener() { ::kill(pid_t(m_pid), SIGSTOP); }

void Corrida::seguir() { ::kill(pid_t(m_pid), SIGCONT); }

void Corrida::matar()
{
    m_proceso.kill();
    m_proceso.waitForFinished();
}

qint64 Corrida::hastaQueDiga(const QString &texto, int limite)
{
    while (!m_error.contains(texto)) {
        if (!corriendo() || m_reloj.elapsed() > limite)
            return -1;
        m_proceso.waitForReadyRead(20);
        leer();
    }
    return m_reloj.elapsed();
}

int Corrida::fin()
{
    if (!m_proceso.waitForFinished(120000))
        return -1;
    leer();
    m_segundos = double(m_reloj.elapsed()) / 1000.0;
    return m_proceso.exitStatus() == QProcess::NormalExit ? m_proceso.exitCode() : -1;
}

std::string Corrida::diagnostico() const
{
    return (m_salida + QStringLiteral("\n--- stderr:\n") + m_error).toStdString();
}

void Corrida::leer()
{
    m_error += QString::fromLocal8Bit(m_proceso.readAllStandardError());
    m_salida += QString::fromLocal8Bit(m_proceso.readAllStandardOutput());
}

bool detenerEscribiendo(Corrida &c, const std::function<bool()> &escribiendo)
{
    while (c.corriendo()) {
        if (escribiendo()) {
            c.detener();
            if (escribiendo())
                return true;
            c.seguir();
        }
        QThread::usleep(500);
    }
    return false;
}

} // namespace apptest
