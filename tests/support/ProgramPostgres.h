#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// A database of its own on the tests' PostgreSQL server (IMAESTROS_PG_CONNSTR) for a real
// program under test, named afresh, with the items the program reaches it by. The program or
// the case makes the database; the destructor drops it, if any, failing the test when it
// cannot.
class ProgramPostgres {
public:
    // Whether IMAESTROS_PG_CONNSTR names a server; without one the fixture skips.
    static bool available();

    // The name "<prefix>_<pid>_<random>", nothing made yet.
    explicit ProgramPostgres(const QString &prefix);
    ~ProgramPostgres();
    ProgramPostgres(const ProgramPostgres &) = delete;
    ProgramPostgres &operator=(const ProgramPostgres &) = delete;

    const QString &server() const { return m_server; } // "%host:port", as @Server= takes it
    const QString &database() const { return m_database; }
    const QString &user() const { return m_user; }
    const QString &password() const { return m_password; }

    // @Server, @DbName, @Usuario and @Password, one per word as cron gives them; the
    // password's value only when asked (otherwise libpq reads it from the password file).
    QStringList items(bool withPassword) const;
    // The password where libpq looks for it once PGPASSFILE names `path`; readable by its
    // owner only, as libpq ignores a file others may read.
    [[nodiscard]] bool writePasswordFile(const QString &path) const;
    // The shared connection string, on this database.
    QString connectionString() const;
    // Runs `sql` on the server's maintenance database; fails the test, naming the statement,
    // when it does not run.
    void maintenance(const QString &sql) const;

private:
    QString m_shared;
    QString m_server;
    QString m_user;
    QString m_password;
    QString m_database;
};

} // namespace testsupport
