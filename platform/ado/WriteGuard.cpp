#include "WriteGuard.h"

#include "Backend.h"
#include "SqlTokenizer.h"

#include "platform/Logger.h"

#include <algorithm>

namespace ado {

namespace {

// One holder's share of a lock the guard took: the lock goes with the last share.
class SharedLock : public HeldLock {
public:
    explicit SharedLock(std::shared_ptr<HeldLock> lock) : m_lock(std::move(lock)) {}
    bool held() override { return m_lock->held(); }
    QString loss() const override { return m_lock->loss(); }

private:
    std::shared_ptr<HeldLock> m_lock;
};

QString lockText(const LockName &lock) { return lock.resource.isEmpty() ? lock.fileSuffix : lock.resource; }

bool isOneOf(QStringView word, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char *w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; });
}

// The words of a text, literals, names and comments left out; a statement's end (";") as "".
std::vector<QStringView> wordsOf(QStringView sql)
{
    std::vector<QStringView> words;
    for (const SqlToken &t : SqlTokenizer::tokenize(sql)) {
        if (t.type == SqlToken::Type::Word)
            words.push_back(sql.mid(t.pos, t.len));
        else if (t.type == SqlToken::Type::Symbol && sql.mid(t.pos, t.len) == u";")
            words.push_back(QStringView());
    }
    return words;
}

// BEGIN TRAN (and SQLite's BEGIN [IMMEDIATE...]), SAVE TRAN, END TRAN, COMMIT, ROLLBACK; a bare
// BEGIN that ends its statement too. BEGIN ... END blocks are no transaction.
bool controlsTransaction(const std::vector<QStringView> &words, size_t i)
{
    const QStringView word = words[i];
    if (isOneOf(word, {"COMMIT", "ROLLBACK"}))
        return true;
    const QStringView next = i + 1 < words.size() ? words[i + 1] : QStringView();
    const bool transactionNext =
        isOneOf(next, {"TRAN", "TRANSACTION", "DISTRIBUTED", "IMMEDIATE", "DEFERRED", "EXCLUSIVE"});
    if (isOneOf(word, {"SAVE", "END"}))
        return isOneOf(next, {"TRAN", "TRANSACTION"});
    return isOneOf(word, {"BEGIN"}) && (transactionNext || next.isEmpty());
}

} // namespace

WriteGuard::Effect WriteGuard::effectOf(QStringView sql)
{
    const std::vector<QStringView> words = wordsOf(sql);
    const auto first = std::find_if(words.begin(), words.end(), [](QStringView w) { return !w.isEmpty(); });
    bool reads = first != words.end() && isOneOf(*first, {"SELECT", "SET"});
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].isEmpty())
            continue;
        if (controlsTransaction(words, i))
            return Effect::ControlsTransactions;
        if (isOneOf(words[i],
                    {"INTO", "INSERT", "UPDATE", "DELETE", "MERGE", "CREATE", "DROP", "ALTER", "TRUNCATE", "EXEC",
                     "EXECUTE", "GRANT", "REVOKE", "REINDEX", "ANALYZE", "VACUUM"}))
            reads = false;
    }
    return reads ? Effect::Reads : Effect::Writes;
}

WriteGuard::WriteGuard() = default;

WriteGuard::~WriteGuard() = default;

std::unique_ptr<HeldLock> WriteGuard::tryLock(const QString &database, const LockTarget &target, const LockName &lock,
                                              int timeoutSeconds)
{
    std::erase_if(m_locks, [](const Hold &h) { return h.lock.expired(); });
    for (Hold &h : m_locks) {
        if (!(h.name == lock) || h.database != database)
            continue;
        if (std::shared_ptr<HeldLock> held = h.lock.lock()) {
            if (!held->held())
                failLost(h, *held);
            return std::make_unique<SharedLock>(std::move(held));
        }
    }
    if (m_sessionFor != database) {
        m_session.reset();
        m_sessionFor = database;
    }
    std::unique_ptr<HeldLock> taken = tryLockDatabase(target, lock, timeoutSeconds, m_session);
    if (!taken)
        return nullptr;
    std::shared_ptr<HeldLock> shared(std::move(taken));
    m_locks.push_back({lock, database, shared});
    return std::make_unique<SharedLock>(std::move(shared));
}

bool WriteGuard::guards(const QString &database) const
{
    return std::any_of(m_locks.begin(), m_locks.end(),
                       [&](const Hold &h) { return !h.lock.expired() && h.database == database; });
}

void WriteGuard::requireHeld(const QString &database)
{
    for (Hold &h : m_locks) {
        if (h.database != database)
            continue;
        const std::shared_ptr<HeldLock> lock = h.lock.lock();
        if (lock && !lock->held())
            failLost(h, *lock);
    }
}

// A commit made without the lock could mix with the work of whoever holds it now.
void WriteGuard::failLost(Hold &hold, const HeldLock &lock)
{
    const QString lost =
        QStringLiteral("Se perdió el bloqueo \"%1\" de la base de datos: %2. Otro programa pudo tomarlo mientras tanto")
            .arg(lockText(hold.name), lock.loss());
    if (!hold.said) {
        // The caller reports the failure; the log keeps when it was found.
        platform::logger().logQuietly(platform::Logger::Level::Error,
                                      lost + QStringLiteral(": no se vuelve a tomar y no se confirma nada más."));
        hold.said = true;
    }
    BackendError e;
    e.number = errnum::CommandFailed;
    e.nativeError = native::LockLost;
    e.sqlState = QStringLiteral("25000");
    e.description = lost + QStringLiteral(": no se confirmó nada de lo escrito.");
    throw BackendFailure(e);
}

} // namespace ado
