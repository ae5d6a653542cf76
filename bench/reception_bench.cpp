// reception_bench: the unattended reception against plain loaders, on SQLite and PostgreSQL.
//
// SQLite: a generated package of N articles with P prices each (the articles, their unit
// equivalences, the price lists and the prices) is received unattended into a fresh
// embedded database, twice: the first reception inserts every row, the second updates
// them all. In the same run a plain loader - libsqlite3 called directly, every statement
// prepared once, one transaction, each line parsed once, a SELECT by key then an INSERT or
// an UPDATE - loads the same files into another fresh database of the same schema (the
// same tables, views, triggers and collations), twice as well: its rows per second are the
// ceiling. Bounds: the reception's rows per second at least 1.0 of the loader's on both
// passes, and the peak memory below 200 MB (on both engines).
//
// PostgreSQL, when IMAESTROS_PG_CONNSTR names a database (scripts/pg-cluster.sh sets it): a
// package of the same shape (20,000 articles by default) is received unattended into empty
// tables, then again (all updates). Alternating with it, the same rows are loaded into empty
// tables by a plain loader over psqlODBC - one prepared INSERT per row with its values bound
// (SQLPrepare once per table, SQLBindParameter and SQLExecute per row), statements prepared
// on the server, no savepoint per statement (UseServerSidePrepare=1, Protocol=7.4-0), one
// transaction - and by COPY FROM STDIN over libpq (the prices through V_MA_PRECIOS, as the
// program writes them); then, over what COPY left, a second pass by a merge over libpq:
// each table's rows COPYed into a temporary table, then one set-wise UPDATE and one INSERT of
// the rows not there (the prices through the view), in one transaction. Three rounds, the
// tables emptied before every first pass; the best run of each side counts. Bounds: the
// first reception at least 0.5 of COPY's rows per second and 1.0 of the loader's, the second
// at least 0.5 of the merge's. The program's rows are compared with the loader's after the
// first pass and with the merge's after the second.
//
// Refused rows, on both engines: the same package with one line in 1,000 of the articles' file
// refused by the database (a date before 1753: error 242) is received twice as well, into a
// fresh database, alternating with the package without them (on PostgreSQL within each round).
// Bound: each pass at most 1.5 times the time of the same pass without the refused rows. The
// error file must name exactly the refused lines, and the tables hold every other row.
//
//     reception_bench [--check] [--rounds N] [--pg-articles N] [articles] [prices per article]
//
// (100000 and 5 by default; PostgreSQL min(articles, 20000) and 3 rounds.) --check runs one
// round and checks the results only (the reception ends clean, or with exactly the refused
// rows rejected; on PostgreSQL the program stores the loader's rows): the figures and bounds
// are printed, a miss is not a failure.
// It exits 1 when a figure misses its bound, 2 on a wrong result or a failure.

#include "BenchSupport.h"

#include "tools/SamplePackage.h"

#include "package/ControlFile.h"
#include "package/Format.h"
#include "package/LineReader.h"
#include "package/LineWriter.h"
#include "reception/RecepcionMaestros.h"
#include "reception/ReglasTablas.h"

#include "core/Globals.h"
#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"
#include "platform/ado/odbc/OdbcConnectionString.h"
#include "platform/ado/sqlite/SqliteFunctions.h"
#include "platform/suite/Estado.h"
#include "platform/suite/Funciones.h"
#include "platform/ui/Operator.h"
#include "schema/Schema.h"
#include "schema/SuiteObjects.h"
#include "zip/Zip32.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#ifdef IMAESTROS_BENCH_LIBPQ
#include "PgConnection.h"

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#endif
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

constexpr double kBoundFirst = 1.0;  // first reception (inserts) against the loader
constexpr double kBoundSecond = 1.0; // second reception (updates) against the loader
constexpr double kBoundMegabytes = 200.0;
constexpr double kBoundPg = 1.0;      // PostgreSQL: the first reception against the ODBC loader
constexpr double kBoundPgCopy = 0.5;  // ... against COPY
constexpr double kBoundPgMerge = 0.5; // the second reception against the merge
constexpr double kBoundRefused = 1.5; // a reception with refused rows against the same without them
constexpr int kRefusedEvery = 1000;   // lines of the articles' file per line the database refuses

// A result that is wrong, not slow.
struct WrongResult : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const QStringList kTables = {QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("S_TA_EQUIV"),
                             QStringLiteral("V_MA_PRECIOSCAB"), QStringLiteral("V_MA_PRECIOS")};

using bench::check;
using bench::Figure;
using bench::Options;
using bench::Statement;

// ---------------------------------------------------------------- the reception

// The lines of the articles' file the database refuses (numbered from 1) and their codes.
struct Refusals {
    QList<long> lines;
    QStringList keys;
};

// The rows of each of the four tables.
std::vector<long> tableCounts(const QString &connectionString)
{
    ado::Connection cnn;
    cnn.Open(connectionString);
    std::vector<long> counts;
    for (const QString &table : kTables)
        counts.push_back(
            long(cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table)->field(0).Value().toInt64()));
    return counts;
}

// A reception with refused rows ended right: its error file names exactly the refused lines,
// each refused by the engine (242: a date out of range), none of their keys is stored, and
// every other row is (the four tables hold what the same package without the refusals left,
// `clean`, but the refused articles).
void checkRefusals(const recepcion::ResumenRecepcion &r, const Refusals &refused, const QString &connectionString,
                   const std::vector<long> &clean)
{
    const platform::Result<QString> report = platform::textfile::readAll(r.archivoErrores);
    if (!report.ok())
        throw WrongResult("no error file: " + r.archivoErrores.toStdString());
    QList<long> lines;
    const QRegularExpression entry(QStringLiteral("^Línea (\\d+): (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(report.value()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        lines << m.captured(1).toLong();
        if (!m.captured(2).contains(QLatin1String("error 242")))
            throw WrongResult("a line refused for another reason: " + m.captured(0).toStdString());
    }
    if (lines != refused.lines)
        throw WrongResult(QStringLiteral("the error file names %1 lines, %2 were refused")
                              .arg(lines.size())
                              .arg(refused.lines.size())
                              .toStdString());
    std::vector<long> expected = clean;
    expected[0] -= long(refused.keys.size());
    if (tableCounts(connectionString) != expected)
        throw WrongResult("the tables do not hold every row but the refused ones");
    QStringList quoted;
    for (const QString &key : refused.keys)
        quoted << QLatin1Char('\'') + QString(key).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    ado::Connection cnn;
    cnn.Open(connectionString);
    if (!quoted.isEmpty()
        && cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo IN (%1)")
                           .arg(quoted.join(QStringLiteral(", "))))
                ->field(0)
                .Value()
                .toInt64()
            != 0)
        throw WrongResult("a refused article is stored");
}

// Receives the package in RECIBIR, unattended. Without `refused` it must end clean; with them,
// as checkRefusals() says against `clean`.
Figure receive(const QString &connectionString, const Refusals *refused = nullptr, const std::vector<long> &clean = {})
{
    DB_Dll &db = gDB();
    db.OpenServerADODB(false, 3, connectionString, false, false);
    if (!db.gOpenFlag)
        throw std::runtime_error("cannot open the reception's database");
    recepcion::RecepcionMaestros reception(db);
    QElapsedTimer clock;
    clock.start();
    const recepcion::ResumenRecepcion r = reception.GeneraAutomatica();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("  %s\n", qPrintable(r.linea()));
    releaseSharedDatabases();
    if (r.fin != recepcion::FinRecepcion::Completa || r.rechazados != (refused ? refused->lines.size() : 0))
        throw WrongResult(refused ? "the reception did not refuse the refused rows alone"
                                  : "the reception did not end clean");
    if (refused)
        checkRefusals(r, *refused, connectionString, clean);
    return Figure{r.leidos, seconds};
}

// The package's files in `folder` made into one the database refuses one line in kRefusedEvery
// of the articles' file (the middle one of each thousand, and of a shorter file): a date
// before 1753, the first day SQL Server's datetime holds. A line without a date gives its turn
// to the next one.
Refusals spoilArticles(const QString &folder)
{
    // Line by line: a whole file held here would raise this process's peak, which the
    // program's own peak, read later, includes (programPeakMegabytes()).
    const QString path = platform::findFileNoCase(folder, package::dataFileName(QStringLiteral("V_MA_ARTICULOS")));
    const auto openReader = [&](package::LineReader &reader) {
        if (!reader.open(path).ok())
            throw std::runtime_error("no articles' file in " + folder.toStdString());
    };
    qsizetype count = 0;
    QString line;
    {
        package::LineReader reader;
        openReader(reader);
        while (reader.next(line))
            ++count;
    }
    static const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}"));
    Refusals refused;
    package::LineReader reader;
    openReader(reader);
    package::LineWriter out;
    if (!out.open(path).ok())
        throw std::runtime_error("cannot write " + path.toStdString());
    qsizetype at = std::min<qsizetype>(kRefusedEvery / 2, count / 2);
    for (qsizetype i = 0; reader.next(line); ++i) {
        if (i >= at + kRefusedEvery / 2)
            at += kRefusedEvery;
        if (i >= at) {
            QStringList values = package::readLine(line);
            const auto field =
                std::find_if(values.begin(), values.end(), [](const QString &v) { return date.match(v).hasMatch(); });
            if (field != values.end()) {
                *field = QStringLiteral("31/12/1752");
                line = package::writeLine(values);
                refused.lines << long(i + 1);
                refused.keys << values.first();
                at += kRefusedEvery;
            }
        }
        out.write(line);
    }
    if (!reader.error().isEmpty() || !out.commit().ok())
        throw std::runtime_error("cannot write " + path.toStdString());
    return refused;
}

// Packs the files of `folder` into `archive`, as the sample package is packed.
void pack(const QString &folder, const QString &archive)
{
    QStringList paths;
    for (const QString &file : QDir(folder).entryList(QDir::Files, QDir::Name))
        paths << QDir(folder).filePath(file);
    ziplayer::Zip32 zip;
    ziplayer::ZipOptions options;
    options.dropFolderNames = 1;
    options.quiet = 1;
    QFile::remove(archive);
    if (zip.ZpInit(ziplayer::ZipCallbacks{}) != ziplayer::ZE_OK || zip.ZpSetOptions(options) != ziplayer::ZE_OK
        || zip.ZpArchive(int(paths.size()), archive, paths) != ziplayer::ZE_OK)
        throw std::runtime_error("cannot pack " + archive.toStdString());
}

// The same package without and with refused rows, each in a ZIP of its own beside `inbox`,
// for place() to put in the inbox in turn.
struct Packages {
    QString clean, refusing;
    Refusals refused;
};

Packages makePackages(const samplepackage::Options &options, const QString &home, const QString &tag)
{
    Packages p;
    p.clean = QDir(home).filePath(tag + QStringLiteral("-limpio.zip"));
    p.refusing = QDir(home).filePath(tag + QStringLiteral("-rechazos.zip"));
    const QString folder = QDir(home).filePath(tag + QStringLiteral("-rechazos"));
    if (platform::Status s = samplepackage::writeFiles(folder, options); !s.ok())
        throw std::runtime_error(s.message().toStdString());
    pack(folder, p.clean);
    p.refused = spoilArticles(folder);
    pack(folder, p.refusing);
    QDir(folder).removeRecursively();
    return p;
}

void place(const QString &archive, const QString &inbox)
{
    const QString target = QDir(inbox).filePath(package::archiveName());
    QFile::remove(target);
    if (!QFile::copy(archive, target))
        throw std::runtime_error("cannot place " + archive.toStdString());
}

bool reportRefused(const char *what, const Figure &refusing, const Figure &clean, long refused, const Options &o)
{
    const double ratio = refusing.seconds / clean.seconds;
    std::printf("%-30s %ld refused: %.2f s   without them %.2f s   ratio %.2f (bound %.2f) %s\n", what, refused,
                refusing.seconds, clean.seconds, ratio, kBoundRefused, bench::verdict(ratio <= kBoundRefused, o.check));
    return ratio <= kBoundRefused;
}

// The peak memory of the program itself, in megabytes: the real binary run unattended with
// the command line's `items`, twice (into the empty tables, then again), in `home` (its
// RECIBIR holds the package). The benchmark's own figures and comparisons keep whole tables
// in memory: its own peak says nothing of the program's.
double programPeakMegabytes(const QString &items, const QString &home)
{
    double peak = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const QByteArray bin = IMAESTROS_BIN, arg = items.toUtf8() + ";@ParametroAdicional=AUTO";
        const QByteArray homeVar = "IMAESTROS_HOME=" + home.toUtf8(), rootVar = "IMAESTROS_ROOT=" + home.toUtf8();
        QList<QByteArray> env = {homeVar, rootVar, "QT_QPA_PLATFORM=offscreen"};
        for (const QString &pair : QProcess::systemEnvironment())
            if (!pair.startsWith(QLatin1String("IMAESTROS_")) && !pair.startsWith(QLatin1String("QT_QPA_")))
                env << pair.toLocal8Bit();
        std::vector<char *> envp;
        for (QByteArray &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(bin.constData()), const_cast<char *>(arg.constData()), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, bin.constData(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + bin.toStdString());
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw WrongResult("the unattended program did not end clean (status " + std::to_string(WEXITSTATUS(status))
                              + ")");
        peak = std::max(peak, double(usage.ru_maxrss) / 1024.0);
    }
    return peak;
}

bool reportMemory(const char *what, double megabytes, const Options &o)
{
    std::printf("%s peak memory %.1f MB (bound %.0f MB) %s\n", what, megabytes, kBoundMegabytes,
                bench::verdict(megabytes < kBoundMegabytes, o.check));
    return megabytes < kBoundMegabytes;
}

// ---------------------------------------------------------------- the plain loader

enum class Kind { Text, Number, Date };

struct LoaderTable {
    QStringList names;         // data positions
    std::vector<Kind> kinds;   // per data position
    std::vector<int> keyAt;    // per key column: data position
    std::vector<int> keyWidth; // right-aligned width
    Statement select, insert, update;
};

Kind kindOfDeclared(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")))
        return Kind::Text;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return Kind::Date;
    return Kind::Number;
}

class PlainLoader {
public:
    explicit PlainLoader(const QString &file)
    {
        check(sqlite3_open(file.toUtf8().constData(), &m_db), m_db, "open");
        check(ado::SqliteFunctions::registerAll(m_db), m_db, "functions");
    }
    ~PlainLoader() { sqlite3_close(m_db); }

    long load(const QString &folder)
    {
        const package::ControlFile control =
            package::ControlFile::read(platform::findFileNoCase(folder, package::controlFileName())).value();
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), m_db, "begin");
        long rows = 0;
        for (const QString &table : kTables)
            rows += loadTable(folder, table, control.fieldNames(table));
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db, "commit");
        return rows;
    }

private:
    void prepare(Statement &s, const QString &sql)
    {
        check(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s.stmt, nullptr), m_db, "prepare");
    }

    void describe(const QString &table, const QStringList &fields, LoaderTable &t)
    {
        QHash<QString, QString> declared;
        Statement info;
        prepare(info, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (sqlite3_step(info.stmt) == SQLITE_ROW)
            declared.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 1))).toUpper(),
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 2))));
        for (const QString &f : fields) {
            if (f.compare(QLatin1String("TRANSMISION"), Qt::CaseInsensitive) == 0
                || f.compare(QLatin1String("RECEPCION"), Qt::CaseInsensitive) == 0)
                continue;
            t.names << f;
            t.kinds.push_back(kindOfDeclared(declared.value(f.toUpper())));
        }
        const recepcion::ReglaTabla *rule = recepcion::reglaTabla(table);
        QStringList where;
        for (const recepcion::TerminoClave &k : rule->claves) {
            t.keyAt.push_back(int(t.names.indexOf(k.columna.toUpper() == k.columna ? k.columna : k.columna)));
            for (int i = 0; i < t.names.size(); ++i)
                if (t.names[i].compare(k.columna, Qt::CaseInsensitive) == 0)
                    t.keyAt.back() = i;
            t.keyWidth.push_back(k.ancho);
            where << k.columna + QStringLiteral(" = ?");
        }
        QStringList marks, sets;
        for (const QString &n : t.names) {
            marks << QStringLiteral("?");
            sets << n + QStringLiteral(" = ?");
        }
        const QString condition = where.join(QStringLiteral(" AND "));
        prepare(t.select, QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, condition));
        prepare(t.insert,
                QStringLiteral("INSERT INTO %1 (%2, RECEPCION) VALUES (%3, 0)")
                    .arg(table, t.names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        prepare(t.update,
                QStringLiteral("UPDATE %1 SET %2, RECEPCION = 0 WHERE %3")
                    .arg(table, sets.join(QStringLiteral(", ")), condition));
    }

    static void bindValue(sqlite3_stmt *s, int index, const QString &value, Kind kind)
    {
        if (package::isNull(value)) {
            sqlite3_bind_null(s, index);
            return;
        }
        if (kind == Kind::Number) {
            sqlite3_bind_double(s, index, package::readNumber(value).value_or(0));
            return;
        }
        QByteArray text = value.toUtf8();
        if (kind == Kind::Date) {
            const std::optional<QDateTime> d = package::readDate(value);
            text = d ? d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() : QByteArray();
        }
        sqlite3_bind_text(s, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    long loadTable(const QString &folder, const QString &table, const QStringList &fields)
    {
        LoaderTable t;
        describe(table, fields, t);
        Statement erase;
        prepare(erase,
                QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDLISTA = ? AND IDARTICULO = ?"));
        package::LineReader reader;
        if (!reader.open(platform::findFileNoCase(folder, package::dataFileName(table))).ok())
            throw std::runtime_error("no data file for " + table.toStdString());
        QString line;
        long rows = 0;
        while (reader.next(line)) {
            ++rows;
            if (const auto d = package::readPriceDeletion(line)) {
                bindValue(erase.stmt, 1, d->list, Kind::Text);
                bindValue(erase.stmt, 2, d->article, Kind::Text);
                check(sqlite3_step(erase.stmt), m_db, "delete");
                sqlite3_reset(erase.stmt);
                continue;
            }
            const QStringList values = package::readLine(line);
            for (size_t k = 0; k < t.keyAt.size(); ++k) {
                const QString key = values[t.keyAt[k]].trimmed();
                bindValue(t.select.stmt, int(k) + 1, t.keyWidth[k] > 0 ? key.rightJustified(t.keyWidth[k]) : key,
                          Kind::Text);
            }
            const bool exists = sqlite3_step(t.select.stmt) == SQLITE_ROW;
            sqlite3_reset(t.select.stmt);
            sqlite3_stmt *write = exists ? t.update.stmt : t.insert.stmt;
            for (int i = 0; i < t.names.size(); ++i)
                bindValue(write, i + 1, values[i], t.kinds[size_t(i)]);
            if (exists) {
                for (size_t k = 0; k < t.keyAt.size(); ++k) {
                    const QString key = values[t.keyAt[k]].trimmed();
                    bindValue(write, int(t.names.size() + qsizetype(k)) + 1,
                              t.keyWidth[k] > 0 ? key.rightJustified(t.keyWidth[k]) : key, Kind::Text);
                }
            }
            check(sqlite3_step(write), m_db, exists ? "update" : "insert");
            sqlite3_reset(write);
        }
        return rows;
    }

    sqlite3 *m_db = nullptr;
};

Figure loadPlain(const QString &file, const QString &folder)
{
    PlainLoader loader(file);
    QElapsedTimer clock;
    clock.start();
    const long rows = loader.load(folder);
    return Figure{rows, double(clock.nsecsElapsed()) / 1e9};
}

bool report(const char *what, const Figure &reception, const Figure &ceiling, const char *peer, double bound,
            const Options &o)
{
    const double ratio = reception.perSecond() / ceiling.perSecond();
    std::printf("%-30s reception %9.0f rows/s   %-17s %9.0f rows/s   ratio %.2f (bound %.2f) %s\n", what,
                reception.perSecond(), peer, ceiling.perSecond(), ratio, bound,
                bench::verdict(ratio >= bound, o.check));
    return ratio >= bound;
}

// ---------------------------------------------------------------- refused rows on SQLite

// The package with one line in kRefusedEvery of the articles refused, against the same package
// without them: each received twice (inserts, then updates) into a fresh database, alternating
// for the rounds; the best run of each side counts.
bool sqliteRefusals(const Options &o, const samplepackage::Options &options, const QString &home, const QString &inbox)
{
    const Packages p = makePackages(options, home, QStringLiteral("sqlite"));
    std::printf("SQLite with refused rows: %lld of %d articles, %d round(s)\n", qsizetype(p.refused.lines.size()),
                options.articles, o.rounds);
    const auto fresh = [&](const QString &name) {
        const QString file = QDir(home).filePath(name);
        QFile::remove(file);
        const QString cs = QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create").arg(file);
        bench::createSuiteDatabase(cs);
        return cs;
    };
    Figure clean[2], refusing[2];
    const auto keep = [](Figure &best, const Figure &run) {
        if (best.seconds == 0 || run.seconds < best.seconds)
            best = run;
    };
    for (int round = 1; round <= o.rounds; ++round) {
        const QString withoutThem = fresh(QStringLiteral("limpio.db"));
        place(p.clean, inbox);
        std::vector<long> counts[2];
        Figure without[2], with[2];
        for (int pass = 0; pass < 2; ++pass) {
            without[pass] = receive(withoutThem);
            counts[pass] = tableCounts(withoutThem);
        }
        const QString withThem = fresh(QStringLiteral("rechazos.db"));
        place(p.refusing, inbox);
        for (int pass = 0; pass < 2; ++pass)
            with[pass] = receive(withThem, &p.refused, counts[pass]);
        std::printf("  round %d: without them %.2f s then %.2f s; with them %.2f s then %.2f s\n", round,
                    without[0].seconds, without[1].seconds, with[0].seconds, with[1].seconds);
        for (int pass = 0; pass < 2; ++pass) {
            keep(clean[pass], without[pass]);
            keep(refusing[pass], with[pass]);
        }
    }
    std::printf("  the refused lines alone were rejected, every other row stored\n");
    const long refused = long(p.refused.lines.size());
    bool met = reportRefused("SQLite first (inserts)", refusing[0], clean[0], refused, o);
    met = reportRefused("SQLite second (updates)", refusing[1], clean[1], refused, o) && met;
    return met;
}

// ---------------------------------------------------------------- PostgreSQL

void freshSchema(const QString &connectionString)
{
    ado::Connection cnn;
    cnn.Open(connectionString);
    schema::dropSuiteObjects(cnn);
    const platform::Status made = schema::createSuiteDatabase(cnn);
    if (!made.ok())
        throw std::runtime_error(made.message().toStdString());
}

#ifdef IMAESTROS_BENCH_LIBPQ

// The peers' libpq connection, with what the comparisons read.
class Pg : public bench::PgConnection {
public:
    using PgConnection::PgConnection;

    // Every row of a query, its values joined by "|" ("<null>" for NULL), but for an ID
    // column (numbered by the table, in the order each side wrote).
    QStringList rows(const QString &sql)
    {
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error("PostgreSQL: " + error + " (" + sql.toStdString() + ")");
        }
        QStringList out;
        for (int row = 0; row < PQntuples(r); ++row) {
            QStringList values;
            for (int c = 0; c < PQnfields(r); ++c)
                if (QByteArray(PQfname(r, c)).compare("id", Qt::CaseInsensitive) != 0)
                    values << (PQgetisnull(r, row, c) ? QStringLiteral("<null>")
                                                      : QString::fromUtf8(PQgetvalue(r, row, c)));
            out << values.join(QLatin1Char('|'));
        }
        PQclear(r);
        return out;
    }
    // The type of each column of `source`, by name (upper case).
    QHash<QString, Oid> types(const QString &source)
    {
        QHash<QString, Oid> out;
        for (const Column &c : columns(source))
            out.insert(c.name.toUpper(), c.type);
        return out;
    }
};

// What a table's lines hold, ready for a statement: the field list's data columns, their
// values as the server reads them (numbers with a point, dates as ISO, NULL as nullopt).
struct PgTable {
    QString name;
    QStringList columns; // the data columns, without RECEPCION and TRANSMISION
    std::vector<std::vector<std::optional<QString>>> rows;
    std::vector<std::pair<QString, QString>> deletions; // withdrawn prices: list, article
    long lines = 0;
};

enum class PgKind { Text, Number, Date };

PgKind pgKind(Oid type)
{
    switch (type) {
    case 16:   // bool
    case 20:   // int8
    case 21:   // int2
    case 23:   // int4
    case 700:  // float4
    case 701:  // float8
    case 790:  // money
    case 1700: // numeric
        return PgKind::Number;
    case 1082: // date
    case 1114: // timestamp
    case 1184: // timestamptz
        return PgKind::Date;
    default:
        return PgKind::Text;
    }
}

std::optional<QString> pgValue(const QString &field, PgKind kind)
{
    if (package::isNull(field))
        return std::nullopt;
    switch (kind) {
    case PgKind::Number: {
        const QString u = field.trimmed().toUpper();
        if (u == QLatin1String("TRUE") || u == QLatin1String("VERDADERO"))
            return QStringLiteral("1");
        if (u == QLatin1String("FALSE") || u == QLatin1String("FALSO"))
            return QStringLiteral("0");
        return QString::number(package::readNumber(field).value_or(0), 'g', 15);
    }
    case PgKind::Date: {
        if (field.trimmed().isEmpty())
            return std::nullopt;
        const std::optional<QDateTime> d = package::readDate(field);
        return d ? std::optional<QString>(d->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : std::nullopt;
    }
    case PgKind::Text:
        break;
    }
    return field;
}

std::vector<PgTable> readPackage(Pg &pg, const QString &folder)
{
    const package::ControlFile control =
        package::ControlFile::read(platform::findFileNoCase(folder, package::controlFileName())).value();
    std::vector<PgTable> tables;
    for (const QString &table : kTables) {
        PgTable t;
        t.name = table;
        const QHash<QString, Oid> types = pg.types(table);
        std::vector<PgKind> kinds;
        for (const QString &f : control.fieldNames(table)) {
            if (f.compare(QLatin1String("TRANSMISION"), Qt::CaseInsensitive) == 0
                || f.compare(QLatin1String("RECEPCION"), Qt::CaseInsensitive) == 0)
                continue;
            t.columns << f;
            kinds.push_back(pgKind(types.value(f.toUpper())));
        }
        package::LineReader reader;
        if (!reader.open(platform::findFileNoCase(folder, package::dataFileName(table))).ok())
            throw std::runtime_error("no data file for " + table.toStdString());
        QString line;
        while (reader.next(line)) {
            ++t.lines;
            if (const auto d = package::readPriceDeletion(line)) {
                t.deletions.emplace_back(d->list, d->article);
                continue;
            }
            // The fields as the reception's column rules leave them (DESDETRIGGER is always 1).
            const QStringList values = package::readLine(line);
            std::vector<std::optional<QString>> row;
            for (qsizetype i = 0; i < t.columns.size(); ++i) {
                const recepcion::DecisionColumna d =
                    recepcion::reglaColumna(table, t.columns[i], values.value(i), true);
                row.push_back(d.tomar ? pgValue(d.valor, kinds[size_t(i)]) : std::nullopt);
            }
            t.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

// The plain loader over psqlODBC: plain ODBC calls, one prepared INSERT per table.
class OdbcLoader {
public:
    explicit OdbcLoader(const QString &adoConnectionString)
    {
        const ado::OdbcTarget target = ado::OdbcConnectionString::convert(
            ado::ConnectionString::parse(adoConnectionString), QString(), QString(), 30, false);
        if (!target.connectionString.contains(QLatin1String("UseServerSidePrepare=1"))
            || !target.connectionString.contains(QLatin1String("Protocol=7.4-0")))
            throw std::runtime_error("the ODBC connection string lacks UseServerSidePrepare=1;Protocol=7.4-0");
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const QByteArray text = target.connectionString.toUtf8();
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        ok(SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())), SQL_NTS,
                            out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT),
           SQL_HANDLE_DBC, m_dbc, "connect");
        ok(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
           SQL_HANDLE_DBC, m_dbc, "autocommit off");
    }
    ~OdbcLoader()
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    OdbcLoader(const OdbcLoader &) = delete;
    OdbcLoader &operator=(const OdbcLoader &) = delete;

    void load(const std::vector<PgTable> &tables)
    {
        for (const PgTable &t : tables) {
            if (!t.deletions.empty()) {
                Statement erase(m_dbc,
                                QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDLISTA = ? "
                                               "AND IDARTICULO = ?"));
                for (const auto &[list, article] : t.deletions)
                    erase.run({list, article});
            }
            QStringList marks(t.columns.size(), QStringLiteral("?"));
            Statement insert(m_dbc,
                             QStringLiteral("INSERT INTO %1 (%2, RECEPCION) VALUES (%3, 0)")
                                 .arg(t.name, t.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (const auto &row : t.rows)
                insert.run(row);
        }
        ok(SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_dbc, "commit");
    }

private:
    static void ok(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char *what)
    {
        if (SQL_SUCCEEDED(rc))
            return;
        SQLCHAR state[6] = {};
        SQLCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        throw std::runtime_error(std::string("ODBC ") + what + ": " + reinterpret_cast<const char *>(state) + " "
                                 + reinterpret_cast<const char *>(message));
    }

    class Statement {
    public:
        Statement(SQLHDBC dbc, const QString &sql)
        {
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt);
            const QByteArray text = sql.toUtf8();
            ok(SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())), SQL_NTS),
               SQL_HANDLE_STMT, m_stmt, "prepare");
        }
        ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

        void run(const std::vector<std::optional<QString>> &values)
        {
            m_buffers.resize(values.size());
            m_lengths.resize(values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                std::u16string &b = m_buffers[i];
                if (values[i]) {
                    b.assign(reinterpret_cast<const char16_t *>(values[i]->utf16()), size_t(values[i]->size()));
                    m_lengths[i] = SQLLEN(b.size() * sizeof(char16_t));
                } else {
                    b.clear();
                    m_lengths[i] = SQL_NULL_DATA;
                }
                ok(SQLBindParameter(m_stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                    std::max<SQLULEN>(1, b.size()), 0, b.data(), SQLLEN(b.size() * sizeof(char16_t)),
                                    &m_lengths[i]),
                   SQL_HANDLE_STMT, m_stmt, "bind");
            }
            const SQLRETURN rc = SQLExecute(m_stmt);
            if (rc != SQL_NO_DATA) // a DELETE that found nothing
                ok(rc, SQL_HANDLE_STMT, m_stmt, "execute");
        }
        void run(std::initializer_list<QString> values)
        {
            std::vector<std::optional<QString>> v(values.begin(), values.end());
            run(v);
        }

    private:
        SQLHSTMT m_stmt = SQL_NULL_HSTMT;
        std::vector<std::u16string> m_buffers;
        std::vector<SQLLEN> m_lengths;
    };

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

// COPY's text format: "\N" for NULL, backslash, tab and line ends escaped.
QByteArray copyData(const PgTable &t)
{
    QByteArray data;
    for (const auto &row : t.rows) {
        for (const std::optional<QString> &v : row) {
            if (!v) {
                data += "\\N";
            } else {
                QByteArray b = v->toUtf8();
                b.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
                data += b;
            }
            data += '\t';
        }
        data += "0\n"; // RECEPCION
    }
    return data;
}

// Where COPY writes a table's rows: the object itself, or for a plain view (one without
// INSTEAD OF triggers, which COPY cannot write through) the table under it.
QString copyTarget(Pg &pg, const QString &name)
{
    const QString lower = name.toLower();
    const QStringList plainView = pg.rows(
        QStringLiteral("SELECT u.table_name FROM information_schema.view_table_usage u WHERE u.view_name = '%1' "
                       "AND NOT EXISTS (SELECT 1 FROM pg_trigger g WHERE g.tgrelid = '%1'::regclass)")
            .arg(lower));
    return plainView.isEmpty() ? name : plainView.first();
}

void copyLoad(Pg &pg, const std::vector<PgTable> &tables)
{
    std::vector<QString> targets;
    for (const PgTable &t : tables)
        targets.push_back(copyTarget(pg, t.name));
    pg.exec(QStringLiteral("BEGIN"));
    for (size_t i = 0; i < tables.size(); ++i)
        pg.copyIn(QStringLiteral("COPY %1 (%2, RECEPCION) FROM STDIN")
                      .arg(targets[i], tables[i].columns.join(QStringLiteral(", "))),
                  [data = copyData(tables[i]), sent = false](QByteArray &chunk) mutable {
                      chunk = data; // the whole table in one piece
                      return !std::exchange(sent, true);
                  });
    pg.exec(QStringLiteral("COMMIT"));
}

// The key columns of a table of the package.
QStringList keyColumns(const QString &table)
{
    QStringList keys;
    for (const recepcion::TerminoClave &k : recepcion::reglaTabla(table)->claves)
        keys << k.columna;
    return keys;
}

// The second pass's peer: each table's rows COPYed into a temporary table, the withdrawn
// prices deleted, then one UPDATE of the rows there and one INSERT of the others, the prices
// through the view as the program writes them; one transaction.
void mergeLoad(Pg &pg, const std::vector<PgTable> &tables)
{
    pg.exec(QStringLiteral("BEGIN"));
    for (size_t i = 0; i < tables.size(); ++i) {
        const PgTable &t = tables[i];
        const QString target = copyTarget(pg, t.name);
        const QString temp = QStringLiteral("vk_merge_%1").arg(i);
        const QStringList columns = t.columns + QStringList{QStringLiteral("RECEPCION")};
        const QString list = columns.join(QStringLiteral(", "));
        pg.exec(QStringLiteral("CREATE TEMP TABLE %1 ON COMMIT DROP AS SELECT %2 FROM %3 WHERE false")
                    .arg(temp, list, target));
        for (const auto &[lista, articulo] : t.deletions)
            pg.exec(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDLISTA = '%1' AND "
                                   "IDARTICULO = '%2'")
                        .arg(QString(lista).replace(QLatin1Char('\''), QStringLiteral("''")),
                             QString(articulo).replace(QLatin1Char('\''), QStringLiteral("''"))));
        pg.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(temp, list),
                  [data = copyData(t), sent = false](QByteArray &chunk) mutable {
                      chunk = data;
                      return !std::exchange(sent, true);
                  });
        pg.exec(QStringLiteral("ANALYZE ") + temp);
        const QStringList keys = keyColumns(t.name);
        QStringList sets, match;
        for (const QString &c : columns)
            if (!keys.contains(c, Qt::CaseInsensitive))
                sets << QStringLiteral("%1 = s.%1").arg(c);
        for (const QString &k : keys)
            match << QStringLiteral("x.%1 = s.%1").arg(k);
        const QString on = match.join(QStringLiteral(" AND "));
        pg.exec(QStringLiteral("UPDATE %1 x SET %2 FROM %3 s WHERE %4")
                    .arg(target, sets.join(QStringLiteral(", ")), temp, on));
        pg.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 s WHERE NOT EXISTS (SELECT 1 FROM %1 x WHERE %4)")
                    .arg(target, list, temp, on));
    }
    pg.exec(QStringLiteral("COMMIT"));
}

// The four tables as stored, in key order.
std::vector<QStringList> stored(Pg &pg)
{
    std::vector<QStringList> out;
    for (const QString &table : kTables)
        out.push_back(pg.rows(
            QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, keyColumns(table).join(QStringLiteral(", ")))));
    return out;
}

// The program's rows against the loader's: the same keys and values. A value the loader
// stored NULL is not compared: the package's field read NULL, and the reception leaves such
// a column to the table's default.
void compare(const std::vector<QStringList> &program, const std::vector<QStringList> &loader)
{
    for (size_t t = 0; t < program.size(); ++t) {
        const QString table = kTables[qsizetype(t)];
        if (program[t].size() != loader[t].size())
            throw WrongResult(QStringLiteral("%1: the reception stored %2 rows, the loader %3")
                                  .arg(table)
                                  .arg(program[t].size())
                                  .arg(loader[t].size())
                                  .toStdString());
        for (qsizetype r = 0; r < program[t].size(); ++r) {
            const QStringList a = program[t][r].split(QLatin1Char('|'));
            const QStringList b = loader[t][r].split(QLatin1Char('|'));
            bool same = a.size() == b.size();
            for (qsizetype c = 0; same && c < a.size(); ++c)
                same = a[c] == b[c] || b[c] == QLatin1String("<null>");
            if (!same)
                throw WrongResult(QStringLiteral("%1: the reception stored\n  %2\nthe loader\n  %3")
                                      .arg(table, program[t][r], loader[t][r])
                                      .toStdString());
        }
    }
}

bool pgPhase(const Options &o, const QString &pgConnection, const QString &inbox, const QString &home)
{
    const int articles = o.pgArticles > 0 ? o.pgArticles : std::min(o.articles, 20000);
    samplepackage::Options options;
    options.articles = articles;
    options.pricesPerArticle = o.prices;
    const QString files = QDir(home).filePath(QStringLiteral("pg-files"));
    if (platform::Status s = samplepackage::writeFiles(files, options); !s.ok())
        throw std::runtime_error(s.message().toStdString());
    const Packages packages = makePackages(options, home, QStringLiteral("pg"));
    place(packages.clean, inbox);

    freshSchema(pgConnection);
    std::vector<PgTable> tables;
    long rows = 0;
    const auto readPeersRows = [&] { // after the first receptions, so that their memory is the program's alone
        Pg pg(pgConnection);
        tables = readPackage(pg, files);
        for (const PgTable &t : tables)
            rows += t.lines;
    };
    std::printf("PostgreSQL: %d articles x %d prices, %d round(s)\n", articles, o.prices, o.rounds);
    freshSchema(pgConnection);
    const ado::ConnectionString cs = ado::ConnectionString::parse(pgConnection);
    const QString items = QStringLiteral("@Server=%%1:%2;@DbName=%3;@Usuario=%4;@Password=%5")
                              .arg(cs.value(QStringLiteral("Server")), cs.value(QStringLiteral("Port")),
                                   cs.value(QStringLiteral("Database")), cs.value(QStringLiteral("UId")),
                                   cs.value(QStringLiteral("Pwd")));
    bool met = reportMemory("PostgreSQL: the program's", programPeakMegabytes(items, home), o);
    Figure first{rows, 0}, second{rows, 0}, loader{rows, 0}, copy{rows, 0}, merge{rows, 0}, refusingFirst{rows, 0},
        refusingSecond{rows, 0};
    const auto keep = [](Figure &b, double seconds) {
        if (b.seconds == 0 || seconds < b.seconds)
            b.seconds = seconds;
    };
    const auto timed = [&](const std::function<void(Pg &)> &load) {
        Pg pg(pgConnection);
        QElapsedTimer clock;
        clock.start();
        load(pg);
        return double(clock.nsecsElapsed()) / 1e9;
    };
    const auto storedRows = [&] {
        Pg pg(pgConnection);
        return stored(pg);
    };
    for (int round = 1; round <= o.rounds; ++round) {
        freshSchema(pgConnection);
        place(packages.clean, inbox);
        const double inserts = receive(pgConnection).seconds;
        const std::vector<QStringList> afterFirst = storedRows();
        const std::vector<long> countsFirst = tableCounts(pgConnection);
        const double updates = receive(pgConnection).seconds;
        const std::vector<QStringList> afterSecond = storedRows();
        const std::vector<long> countsSecond = tableCounts(pgConnection);
        if (tables.empty()) {
            readPeersRows();
            for (Figure *f : {&first, &second, &loader, &copy, &merge, &refusingFirst, &refusingSecond})
                f->rows = rows;
            std::printf("  (%ld rows of the four tables)\n", rows);
        }

        // The same package with one article line in kRefusedEvery refused by the database.
        freshSchema(pgConnection);
        place(packages.refusing, inbox);
        const double refusedInserts = receive(pgConnection, &packages.refused, countsFirst).seconds;
        const double refusedUpdates = receive(pgConnection, &packages.refused, countsSecond).seconds;
        place(packages.clean, inbox);
        keep(refusingFirst, refusedInserts);
        keep(refusingSecond, refusedUpdates);

        freshSchema(pgConnection);
        QElapsedTimer clock;
        {
            OdbcLoader odbc(pgConnection);
            clock.start();
            odbc.load(tables);
        }
        const double loaderSeconds = double(clock.nsecsElapsed()) / 1e9;
        compare(afterFirst, storedRows());

        freshSchema(pgConnection);
        const double copySeconds = timed([&](Pg &pg) { copyLoad(pg, tables); });
        const double mergeSeconds = timed([&](Pg &pg) { mergeLoad(pg, tables); });
        compare(afterSecond, storedRows());
        std::printf("  round %d: reception %.2f s then %.2f s (with %lld refused rows %.2f s then %.2f s); ODBC "
                    "loader %.2f s, COPY %.2f s, merge %.2f s; stored rows equal\n",
                    round, inserts, updates, qsizetype(packages.refused.lines.size()), refusedInserts, refusedUpdates,
                    loaderSeconds, copySeconds, mergeSeconds);
        keep(first, inserts);
        keep(second, updates);
        keep(loader, loaderSeconds);
        keep(copy, copySeconds);
        keep(merge, mergeSeconds);
    }
    met = report("PostgreSQL first (inserts)", first, loader, "psqlODBC loader", kBoundPg, o) && met;
    met = report("", first, copy, "COPY", kBoundPgCopy, o) && met;
    met = report("PostgreSQL second (updates)", second, merge, "COPY + merge", kBoundPgMerge, o) && met;
    const long refused = long(packages.refused.lines.size());
    met = reportRefused("PostgreSQL first (inserts)", refusingFirst, first, refused, o) && met;
    met = reportRefused("PostgreSQL second (updates)", refusingSecond, second, refused, o) && met;
    return met;
}

#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    platform::setOperatorService(std::make_shared<platform::UnattendedOperator>());
    platform::logger().addSink([](platform::Logger::Level, const QString &) {});
    QTemporaryDir home;
    platform::setProgramFolder(home.path());
    qputenv("IMAESTROS_ROOT", home.path().toUtf8());
    const QString inbox = QDir(home.path()).filePath(QStringLiteral("RECIBIR"));
    QDir().mkpath(inbox);
    try {
        const Options o = bench::parseOptions(QCoreApplication::arguments());
        samplepackage::Options options;
        options.articles = o.articles;
        options.pricesPerArticle = o.prices;
        std::printf("SQLite: %d articles x %d prices\n", o.articles, o.prices);
        const platform::Status made = samplepackage::generate(QDir(inbox).filePath(package::archiveName()), options);
        if (!made.ok())
            throw std::runtime_error(made.message().toStdString());

        const QString received = QDir(home.path()).filePath(QStringLiteral("recepcion.db"));
        const QString plain = QDir(home.path()).filePath(QStringLiteral("plano.db"));
        const QString sqlite = QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create");
        bench::createSuiteDatabase(sqlite.arg(received));
        bench::createSuiteDatabase(sqlite.arg(plain));

        const Figure first = receive(sqlite.arg(received));
        const Figure second = receive(sqlite.arg(received));
        // The loader reads the same files, written unpacked: the reception extracts its copy
        // into a folder of its own and removes it.
        const QString files = QDir(home.path()).filePath(QStringLiteral("plano-archivos"));
        if (const platform::Status written = samplepackage::writeFiles(files, options); !written.ok())
            throw std::runtime_error(written.message().toStdString());
        const Figure plainFirst = loadPlain(plain, files);
        const Figure plainSecond = loadPlain(plain, files);

        // Both sides are measured on the rows of the same four tables (the reception also
        // reads the lines of B_CODIGOS and B_ALIAS, in its own time).
        const Figure firstRows{plainFirst.rows, first.seconds};
        const Figure secondRows{plainSecond.rows, second.seconds};
        bool met = report("first reception (inserts)", firstRows, plainFirst, "libsqlite3 loader", kBoundFirst, o);
        met =
            report("second reception (updates)", secondRows, plainSecond, "libsqlite3 loader", kBoundSecond, o) && met;
        const QString own = QDir(home.path()).filePath(QStringLiteral("programa.db"));
        bench::createSuiteDatabase(sqlite.arg(own));
        met = reportMemory("SQLite: the program's",
                           programPeakMegabytes(QStringLiteral("@Server=!;@Usuario=operador;@Password=;@DbName=") + own,
                                                home.path()),
                           o)
            && met;
        met = sqliteRefusals(o, options, home.path(), inbox) && met;

        const QString pg = qEnvironmentVariable("IMAESTROS_PG_CONNSTR").trimmed();
        if (pg.isEmpty()) {
            std::printf("PostgreSQL: IMAESTROS_PG_CONNSTR not set, not measured\n");
        } else {
#ifdef IMAESTROS_BENCH_LIBPQ
            met = pgPhase(o, pg, inbox, home.path()) && met;
#else
            throw WrongResult("IMAESTROS_PG_CONNSTR is set, but this build has no libpq (install libpq-dev)");
#endif
        }
        if (o.check) {
            std::printf("check run: the results are right; the bounds are not enforced\n");
            return 0;
        }
        return met ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "reception_bench: %s\n", e.what());
        return 2;
    }
}
