/*
 * Loads, tests and registers the connections a login dialog offers, keeping the box values as
 * plain members. Selecting runs from seleccionar through AsignarDatosBase to DatosBase, which
 * reads the file again into the m_ members before the boxes are filled. Registering builds a key,
 * looks for a duplicate, checks the texts, tries the connection, appends the record and reloads
 * the list. Trials share gDB's connection, so whatever was open on it gets closed. SQLite and
 * PostgreSQL servers are shown without their mark, and the platform index carries it until
 * servidorConMarca puts it back.
 */
#include "db/FrmAccesoLogic.h"

#include "db/LBM_Bases.h"
#include "db/SqlText.h"
#include "platform/Logger.h"
#include "platform/Paths.h"
#include "platform/suite/Funciones.h"
#include "platform/suite/TratarError.h"
#include "platform/ui/Operator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using platform::RuntimeError;

namespace {

// Closes only a connection that reports itself open and swallows a RuntimeError from the attempt,
// so a failing close cannot stop the trial or registration step that follows it.
void cerrarSinError(ado::Connection &cnn)
{
    try {
        if (cnn.State() == ado::adStateOpen)
            cnn.Close();
    } catch (const RuntimeError &) {
    }
}

// The numbers are positions in the list plataformas() returns, so both must change together. SQL
// Server leaves the switch by break and shares the final 0 with a value that no case names.
int indicePlataforma(ado::Engine p)
{
    switch (p) {
    case ado::Engine::Oracle:
        return 1;
    case ado::Engine::SQLite:
        return 2;
    case ado::Engine::PostgreSQL:
        return 3;
    case ado::Engine::SqlServer:
        break;
    }
    return 0;
}

// SQLite and PostgreSQL keep their whole server text ("!", "%host:port"): the port box
// is SQL Server's.
bool servidorCompleto(const QString &servidor)
{
    const ado::Engine p = DB_Dll::plataformaDe(servidor);
    return p == ado::Engine::SQLite || p == ado::Engine::PostgreSQL;
}

// The server as its box shows it: SQLite and PostgreSQL without their mark, which the
// platform box stands for.
QString servidorVisible(const QString &servidor)
{
    // Oracle and SQL Server texts come back untouched, so an Oracle "#" stays visible in the box;
    // registrar looks for it there.
    if (!servidorCompleto(servidor))
        return servidor;
    // The first trim brings the mark to position 0, where mid(1) drops it, and the second removes
    // blanks that stood behind it: " % host:5433" becomes "host:5433".
    return servidor.trimmed().mid(1).trimmed();
}

// The name the list shows for a record: a name formed by the dialog ("<DATABASE> /
// <SERVER>", upper-cased) is shown with the record's own database and server, as typed;
// any other name as it stands.
QString nombreVisible(const LBM_Common::RegistroBase &r)
{
    QString servidor = r.servidor.trimmed();
    // Without a colon indexOf gives -1, and left(-1) returns the whole string, so a server with no
    // port passes through unchanged.
    servidor = servidor.left(servidor.indexOf(QLatin1Char(':')));
    // An Oracle record's server carries "#", which the name formed from the box lacks.
    const QString sinMarca = servidor.startsWith(QLatin1Char('#')) ? servidor.mid(1) : servidor;
    // For the name "VENTAS / ORCL" with database "Ventas" and server "#Orcl:1521", the first
    // candidate gives "Ventas / #Orcl" and fails; the second gives "Ventas / Orcl", which matches
    // apart from case and is returned.
    for (const QString &candidato : {servidor, sinMarca}) {
        const QString tipeado = r.baseDatos.trimmed() + QStringLiteral(" / ") + candidato;
        if (tipeado.compare(r.nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return tipeado;
    }
    return r.nombre;
}

// A number as the error message shows it: a leading blank when it is not negative.
QString vbStr(long number) { return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number); }

// Errors the registration passes over without showing them: a closed connection (3704), the
// server's service already running (1056, and -2147023840 as the same error's HRESULT), an
// automation error (440) and 20480.
bool errorSeSigue(long number)
{
    return number == ado::errnum::ObjectClosed || number == -2147023840L || number == 1056 || number == 440
        || number == 20480;
}

} // namespace

// The order is a contract: CboPlataformaDB holds a position in this list, and the code tests it as
// 1 for Oracle and as 2 or more for the engines whose server text carries its own mark.
QStringList FrmAccesoLogic::plataformas()
{
    return {QStringLiteral("SQL Server"), QStringLiteral("ORACLE"), QStringLiteral("SQLite"),
            QStringLiteral("PostgreSQL")};
}

QString FrmAccesoLogic::hint(const QString &controlName)
{
    if (controlName == QStringLiteral("TxtUserId"))
        return QStringLiteral("Ingrese el usuario");
    if (controlName == QStringLiteral("TxtDbName"))
        return QStringLiteral("ingrese el nombre de la base de datos");
    if (controlName == QStringLiteral("TxtServidor"))
        return QStringLiteral("ingrese el nombre del servidor e instancia");
    // A control name without a hint gets a null string, not an error.
    return QString();
}

// Upper-casing makes the key independent of how the texts were typed, which matters because
// DatosBase compares names by exact case. " Ventas " with "srv1:1433" gives "VENTAS / SRV1", and
// the same server with another port gives the same key.
QString FrmAccesoLogic::claveConexion(const QString &baseDatos, const QString &servidor)
{
    QString server = servidor.trimmed().toUpper();
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        server = server.left(colon);
    return baseDatos.trimmed().toUpper() + QStringLiteral(" / ") + server;
}

void FrmAccesoLogic::cargar() { llenarlist(); }

// Rebuilds both lists from the file and selects the first entry, which overwrites the boxes. A
// caller that still needs their contents must copy them first, as CmdRegistrar does. A missing
// file leaves the lists empty and the boxes as they were.
void FrmAccesoLogic::llenarlist()
{
    const QString ruta = LBM_Common::rutaBasesPorDefecto();
    m_lista.clear();
    m_visibles.clear();
    m_indice = -1;
    if (!QFileInfo::exists(ruta))
        return;
    // Only a retry answer goes round again. Ignore leaves the loop with empty lists and any other
    // answer returns at once; in both cases nothing is selected.
    for (;;) {
        platform::Result<QList<LBM_Common::RegistroBase>> registros = LBM_Common::leerRegistros(ruta);
        if (registros) {
            for (const LBM_Common::RegistroBase &r : registros.value()) {
                if (r.nombre.trimmed().isEmpty())
                    continue;
                // The two lists grow in step, so one index names the same record in both. Records
                // with a blank name are left out of both.
                m_lista << r.nombre;
                m_visibles << nombreVisible(r);
            }
            break;
        }
        const RuntimeError error(62,
                                 QStringLiteral("No se pudo leer ") + ruta + QStringLiteral(": ") + registros.message(),
                                 QStringLiteral("frmAcceso"));
        const int answer = platform::suite::TratarError(error, QString(), QStringLiteral("FormLoad"));
        if (answer == platform::vbRetry)
            continue;
        if (answer != platform::vbIgnore)
            return;
        break;
    }
    if (!m_lista.isEmpty())
        seleccionar(0);
}

void FrmAccesoLogic::seleccionar(int index)
{
    // An index outside the list becomes -1, meaning no selection, so m_lista.at() is not reached
    // with a bad position.
    m_indice = index >= 0 && index < m_lista.size() ? index : -1;
    AsignarDatosBase();
}

// Copies the first record with this name into the m_ members and decodes its password. Without a
// match, or when the file is missing or unreadable, the members keep their earlier values, so a
// caller that wants to know whether a record was found must clear m_servidor beforehand.
void FrmAccesoLogic::DatosBase(const QString &Nombre)
{
    const QString ruta = LBM_Common::rutaBasesPorDefecto();
    if (!QFileInfo::exists(ruta))
        return;
    platform::Result<QList<LBM_Common::RegistroBase>> registros = LBM_Common::leerRegistros(ruta);
    if (!registros) {
        const RuntimeError error(62,
                                 QStringLiteral("No se pudo leer ") + ruta + QStringLiteral(": ") + registros.message(),
                                 QStringLiteral("frmAcceso"));
        platform::suite::TratarError(error, QString(), QStringLiteral("DatosBase"));
        return;
    }
    for (const LBM_Common::RegistroBase &r : registros.value()) {
        if (r.nombre.trimmed() != Nombre.trimmed())
            continue;
        m_servidor = r.servidor;
        m_baseDatos = r.baseDatos;
        m_usuario = r.usuario;
        m_password = platform::suite::gFunciones().Decodificar(r.password);
        return;
    }
}

// Shows the selected record in the boxes. User and password are blanked rather than filled, so the
// operator types them again even though DatosBase has loaded them.
void FrmAccesoLogic::AsignarDatosBase()
{
    const QString nombre = m_indice >= 0 ? m_lista.at(m_indice).trimmed() : QString();
    DatosBase(nombre);
    QString servidor = m_servidor;
    const qsizetype colon = servidor.indexOf(QLatin1Char(':'));
    // Only SQL Server and Oracle texts are split: "Srv1:1500" puts "1500" in m_puerto and "SRV1"
    // in the box. A PostgreSQL "%host:5433" stays whole because its port belongs to the server
    // text.
    if (colon >= 0 && !servidorCompleto(servidor)) {
        m_puerto = servidor.mid(colon + 1);
        servidor = servidor.toUpper().trimmed();
        servidor = servidor.left(servidor.indexOf(QLatin1Char(':')));
    }
    TxtServidor = servidorVisible(servidor);
    TxtUserId.clear();
    TxtUserPassword.clear();
    TxtDbName = m_baseDatos;
    TxtPuerto = m_puerto;
    // The platform is taken from the local text, which still has its mark, and not from
    // TxtServidor, where servidorVisible may have removed it.
    CboPlataformaDB = indicePlataforma(DB_Dll::plataformaDe(servidor));
}

// Tries the connection on gDB's shared object, which is closed before the attempt and again after
// a success. Proveedor matters only for SQL Server; the other engines get their string from
// connStringPara.
bool FrmAccesoLogic::ExisteBaseDeDatos(const QString &Servidor, const QString &BaseDatos, const QString &Usuario,
                                       const QString &Password, const QString &Proveedor)
{
    ado::Connection &cnn = gDB().gCnn;
    cerrarSinError(cnn);
    const QString cs = DB_Dll::plataformaDe(Servidor) == ado::Engine::SqlServer
        ? QStringLiteral("PROVIDER=") + Proveedor + QStringLiteral(";Server=") + Servidor
            + QStringLiteral(";Database =") + BaseDatos + QStringLiteral(";UId=") + Usuario + QStringLiteral(";Pwd=")
            + Password + QLatin1Char(';')
        : DB_Dll::connStringPara(Servidor, BaseDatos, Usuario, Password);
    try {
        cnn.Open(cs, QString(), QString(), -1);
    } catch (const RuntimeError &e) {
        // The reason for a failure goes to the log only; the caller sees false and decides what to
        // tell the operator.
        platform::logger().info(QStringLiteral("Conexion de prueba fallida: ") + e.Description());
        return false;
    }
    cerrarSinError(cnn);
    return true;
}

// Each check returns before the file is touched, so a record is appended only after the key is
// new, the texts are storable and one of the two connection attempts has opened.
FrmAccesoLogic::Registro FrmAccesoLogic::CmdRegistrar()
{
    // SQLite and PostgreSQL are keyed by their marked server text, whatever the box held.
    const QString clave = claveConexion(TxtDbName, CboPlataformaDB >= 2 ? servidorConMarca() : TxtServidor);
    // DatosBase writes m_servidor only on a match, so clearing it first turns it into the
    // duplicate test: text in it afterwards means the key is already registered.
    m_servidor.clear();
    DatosBase(clave);
    if (!m_servidor.trimmed().isEmpty()) {
        platform::msgBox(QStringLiteral("La conexion que intenta registrar ya existe "), platform::vbInformation,
                         QStringLiteral("Atencion"));
        return Registro::YaExiste;
    }
    double puerto = 0;
    try {
        puerto = platform::suite::gFunciones().TextoAMoneda(TxtPuerto);
    } catch (const RuntimeError &) {
        puerto = 0; // an unreadable port counts as none
    }
    // An empty result is not possible here: zero, which also stands for an unreadable text,
    // becomes "1433".
    m_puerto = puerto == 0 ? QStringLiteral("1433") : db::sqltext::plainNumber(puerto);
    TxtServidor = TxtServidor.trimmed();
    TxtUserId = TxtUserId.trimmed();
    TxtUserPassword = TxtUserPassword.trimmed();
    TxtDbName = TxtDbName.trimmed();

    const QString servidor = servidorConMarca();
    // RegistrarBase applies the same check and throws. Doing it here first lets the operator read
    // the reason before any connection is tried, and gives Rechazado instead of Fallo.
    if (const platform::Status valid = LBM_Common::validarRegistro(clave, TxtDbName, TxtUserId, servidor); !valid) {
        platform::msgBox(valid.message(), platform::vbExclamation, QStringLiteral("Atencion"));
        return Registro::Rechazado;
    }
    // An embedded database has no server, user or password that could be wrong.
    if (const QString missing = DB_Dll::archivoSqliteFaltante(servidor, TxtDbName); !missing.isEmpty()) {
        platform::msgBox(QStringLiteral("No existe el archivo de base de datos ") + missing, platform::vbInformation,
                         QStringLiteral("AVISO AL OPERADOR"));
        return Registro::SinConexion;
    }
    // A SQLite database is a file path, whose case matters.
    const QString base = DB_Dll::plataformaDe(servidor) == ado::Engine::SQLite ? TxtDbName : TxtDbName.toUpper();
    const bool probada = ExisteBaseDeDatos(servidor, base, TxtUserId, TxtUserPassword, QStringLiteral("SQLOLEDB"));
    // abrePrincipal runs only when the quiet trial failed, and a success there counts as much as
    // one in the trial.
    if (!probada && !abrePrincipal(servidor)) {
        platform::msgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + TxtServidor
                             + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                         platform::vbInformation, QStringLiteral("AVISO AL OPERADOR"));
        return Registro::SinConexion;
    }
    const bool registrada = registrar(clave, servidor);
    registrarOdbc();
    // abrePrincipal leaves the shared connection open when it succeeds, so it is closed here
    // whichever attempt worked.
    cerrarSinError(gDB().gCnn);
    // llenarlist selects the first entry and thereby blanks the user and password boxes, so both
    // are saved before the reload and handed to seleccionarRegistrada.
    const QString usuario = TxtUserId;
    const QString password = TxtUserPassword;
    llenarlist();
    if (!registrada)
        return Registro::Fallo;
    seleccionarRegistrada(clave, usuario, password);
    // If the new entry could not be found and nothing is selected, the index is -1 and value()
    // falls back to the key.
    platform::msgBox(QStringLiteral("Se registró la conexión ") + m_visibles.value(m_indice, clave),
                     platform::vbInformation, QStringLiteral("Atencion"));
    return Registro::Registrado;
}

// The list shows the connection just registered, with the user and password the test used.
void FrmAccesoLogic::seleccionarRegistrada(const QString &clave, const QString &usuario, const QString &password)
{
    // The file is only appended to, so the newest record with this key is the last one. With no
    // such entry the current selection and boxes stay.
    const qsizetype indice = m_lista.lastIndexOf(clave);
    if (indice < 0)
        return;
    seleccionar(int(indice));
    // These come after seleccionar because it clears both boxes.
    TxtUserId = usuario;
    TxtUserPassword = password;
}

// The fallback of a failed test: the main connection object opens with the boxes' values
// (showing its own connection error with retry). True when it opened.
bool FrmAccesoLogic::abrePrincipal(const QString &servidor)
{
    DB_Dll &db = gDB();
    if (db.gOpenFlag)
        cerrarSinError(db.gCnn);
    // OpenServerADODB receives no server, database or user as arguments; they travel in these
    // fields, which keep the values of the boxes after the call.
    db.gServidor = servidor;
    db.gUsuario = TxtUserId;
    db.gUserPassWord = TxtUserPassword;
    db.gDBName = TxtDbName;
    db.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
    return db.gOpenFlag;
}

// The inverse of servidorVisible: it joins the box text and the platform index into the marked
// form that the trial, the checks and the launcher use.
QString FrmAccesoLogic::servidorConMarca() const { return DB_Dll::marcaServidor(TxtServidor, CboPlataformaDB); }

// Appends the record. A failure that errorSeSigue lets pass is not shown; any other is shown
// with its number and description. False on any failure.
bool FrmAccesoLogic::registrar(const QString &clave, const QString &servidor)
{
    LBM_Common::EstadoBases &estado = LBM_Common::estadoBases();
    // RegistrarBase appends the module's port to the server. A SQLite or PostgreSQL text already
    // holds all it needs, so the port is emptied for the call; otherwise "%host:5433" would be
    // stored as "%host:5433:1433". Both the normal and the error path put the old port back.
    const QString puertoModulo = estado.puerto;
    const bool completo = servidorCompleto(servidor);
    if (completo)
        estado.puerto.clear();
    try {
        // A marked server is passed with 0 so that it gets no "#". For Oracle the flag asks
        // RegistrarBase to add one, unless the box already shows it, as it does after an Oracle
        // record was selected; a second "#" would be stored otherwise.
        if (completo)
            LBM_Common::RegistrarBase(clave, TxtDbName, TxtUserId, TxtUserPassword, servidor, QString(), 0);
        else
            LBM_Common::RegistrarBase(clave, TxtDbName, TxtUserId, TxtUserPassword, TxtServidor, QString(),
                                      CboPlataformaDB == 1 && !TxtServidor.contains(QLatin1Char('#')));
        estado.puerto = puertoModulo;
        return true;
    } catch (const RuntimeError &e) {
        estado.puerto = puertoModulo;
        if (!errorSeSigue(e.Number()))
            platform::msgBox(QStringLiteral("SQL Server start failed.  \rSQL-DMO error:  ") + vbStr(e.Number())
                             + QLatin1Char(' ') + e.Description());
        return false;
    }
}

// Hands the connection to a separate program when one is installed beside this one. It is neither
// waited for nor able to change the result of the registration: a missing program is skipped and a
// failed start is only logged.
void FrmAccesoLogic::registrarOdbc()
{
    const QString odbc = platform::findFileNoCase(platform::programFolder(), QStringLiteral("ODBC.exe"));
    if (!QFileInfo(odbc).isFile())
        return;
    const QString argumento =
        QStringLiteral("Server=") + TxtServidor + QStringLiteral(";DB=") + gDB().gDBName + QLatin1Char(';');
    // The braces make a list of one element, so the text arrives as a single argument even when a
    // name contains blanks.
    if (!QProcess::startDetached(odbc, {argumento}))
        platform::logger().warning(QStringLiteral("No se pudo iniciar ") + odbc);
}

namespace {

// One argument of a desktop entry's Exec key: quoted, with the characters the quoting
// reserves escaped, then written as the file's string value ("\\" doubled, "%" doubled).
QString execArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // Line breaks are dropped because the Exec value must stay on one line of the entry.
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            quoted += c;
    }
    quoted += QLatin1Char('"');
    // This second pass also doubles the backslashes the loop added, since a reader undoes the
    // string escapes before the quoting. The text a$b becomes "a\$b" in the loop and "a\\$b" in
    // the file; 50% becomes "50%%".
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// The user's desktop folder as XDG names it (user-dirs.dirs, or the variable when a
// session exports it), ~/Desktop when none is named.
QString desktopFolder()
{
    const QString exported = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (!exported.isEmpty())
        return exported;
    const QString named = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return named.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : named;
}

} // namespace

QString FrmAccesoLogic::lineaDeComando() const
{
    return QStringLiteral("@Server=") + servidorConMarca().trimmed() + QStringLiteral(";@DbName=") + TxtDbName.trimmed()
        + QStringLiteral(";@Usuario=") + TxtUserId.trimmed();
}

platform::Status FrmAccesoLogic::CmdLineaComando()
{
    const QString escritorio = desktopFolder();
    if (!QDir().mkpath(escritorio))
        return platform::Status::failure(QStringLiteral("No se pudo crear la carpeta ") + escritorio);
    // The file name is fixed, so there is one launcher per desktop folder, whichever connection it
    // was written for.
    const QString ruta = platform::joinPath(escritorio, QStringLiteral("Timer Tareas.desktop"));
    // Both values go into one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside the first value would be taken for the second marker.
    const QString contenido = QStringLiteral("[Desktop Entry]\nType=Application\nName=Timer Tareas\n"
                                             "Exec=%1 %2\nIcon=imaestros\nTerminal=false\n")
                                  .arg(execArgument(platform::executablePath()), execArgument(lineaDeComando()));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing launcher as it was.
    QSaveFile file(ruta);
    if (!file.open(QIODevice::WriteOnly) || file.write(contenido.toUtf8()) < 0 || !file.commit())
        return platform::Status::failure(QStringLiteral("No se pudo escribir ") + ruta + QStringLiteral(": ")
                                         + file.errorString());
    // Desktops commonly refuse to start an entry that is not executable. The bits are added to the
    // existing permissions, and a failure to set them does not change the returned success.
    QFile::setPermissions(ruta, QFile::permissions(ruta) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return {};
}

// True means that the command started and has ended; its exit code is not looked at. ErrDevuelto
// is written only when the start fails.
bool FrmAccesoLogic::EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto)
{
    // Double quotes keep blanks together: "my tool" -a gives the program my tool and one argument.
    // An empty command gives no parts, so nothing is started and the state test below reports the
    // error.
    QStringList partes = QProcess::splitCommand(Archivo);
    QProcess proceso;
    if (!partes.isEmpty()) {
        const QString programa = partes.takeFirst();
        proceso.start(programa, partes);
    }
    if (proceso.state() == QProcess::NotRunning || !proceso.waitForStarted()) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    // The interface keeps answering while the command runs.
    while (proceso.state() != QProcess::NotRunning) {
        // Waits at most 50 ms a turn, so pending events are handled between turns. Their handlers
        // can run before this method has returned.
        proceso.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    return true;
}

DB_Dll::DatosAcceso FrmAccesoLogic::datos() const
{
    // The values are positional and must follow the member order of DatosAcceso. The server goes
    // out as the box shows it, with the platform index beside it to tell the engine.
    return {TxtDbName, TxtServidor, TxtUserId, TxtUserPassword, CboPlataformaDB};
}

// Platform 0 is read as not named, although it is also SQL Server's index, and then the server's
// mark decides: "%host" with 0 shows "host" and selects index 3.
void FrmAccesoLogic::asignar(const DB_Dll::DatosAcceso &datos)
{
    TxtDbName = datos.dbName;
    TxtServidor = servidorVisible(datos.servidor);
    TxtUserId = datos.usuario;
    TxtUserPassword = datos.password;
    // Without a server the platform of the selected record stays.
    if (datos.plataforma != 0)
        CboPlataformaDB = datos.plataforma;
    else if (!datos.servidor.trimmed().isEmpty())
        CboPlataformaDB = indicePlataforma(DB_Dll::plataformaDe(datos.servidor));
}
