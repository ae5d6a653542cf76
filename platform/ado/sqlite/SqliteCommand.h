#pragma once

#include "SqliteConversions.h"
#include "StatementCache.h"
#include "platform/ado/Backend.h"
#include "platform/ado/SqlTranslator.h"

#include <memory>
#include <vector>

namespace ado {

class SqliteBackend;

// A command text translated and compiled once on the embedded engine. Its markers
// become named parameters before translation, so each keeps its value wherever the
// translation moves it. Compiled anew after a definition ran on the connection, since
// the translation may depend on the tables' columns. A statement whose values go through the
// conversions of their columns' types is also compiled without them: when every value of a
// run converts here (SqliteConversions::convert, the very code the engine calls) the results
// are bound to that statement, and the engine calls no function per value; a value the
// conversion refuses takes the statement as translated, which refuses it as before.
class SqliteCommand : public PreparedCommand {
public:
    SqliteCommand(SqliteBackend &backend, const QString &sql, BoundKinds kinds);
    ~SqliteCommand() override;
    SqliteCommand(const SqliteCommand &) = delete;
    SqliteCommand &operator=(const SqliteCommand &) = delete;

    // A translated statement with each conversion call around a marker ("vk_money(@vkp3,
    // 'Costo')") replaced by a parameter of its own ("@vkc<k>", k counting from 0 in
    // `conversions`, with the marker's index in `values`); texts in quotes are left alone.
    static QByteArray withoutConversions(const QByteArray &sql, std::vector<SqliteConversions::Conversion> &conversions,
                                         std::vector<int> &values);

    int parameterCount() const override { return m_count; }
    bool valid() const override { return !m_lifetime.expired(); }
    ResultSet execute(const BoundValues &values, int timeoutSeconds, std::vector<BackendError> &warnings) override;

private:
    // A conversion of a value, run here.
    struct Converted {
        SqliteConversions::Conversion conversion;
        int value = -1;    // the value it converts
        std::string input; // that value's text or bytes, as the engine reads them
        SqliteConversions::Value in;
        SqliteConversions::Result result;
    };
    // The statement without the conversions of its values: each parameter takes a value, or
    // the result of a conversion.
    struct Bare {
        PreparedStatement ps;
        std::vector<int> markers;     // per parameter: the value it takes, or -1
        std::vector<int> conversions; // per parameter: the conversion whose result it takes, or -1
        std::vector<std::string> bytes;
        std::vector<Converted> converted;
    };
    struct Step {
        TranslatedStatement::Kind kind = TranslatedStatement::Kind::Statement;
        PreparedStatement ps;
        std::vector<int> markers;       // the value of each engine parameter (-1: none, bound as NULL)
        std::vector<std::string> bytes; // per parameter: its text as bound, kept for the engine
        std::unique_ptr<Bare> bare;
    };
    void build();
    void compile(const QByteArray &sql);
    void compileBare(Step &step, const QByteArray &sql);
    void release();
    static PreparedStatement &bindStep(Step &step, const BoundValues &values);
    static bool convertValues(Bare &bare, const BoundValues &values);

    SqliteBackend &m_backend;
    std::weak_ptr<int> m_lifetime;
    QString m_sql;
    BoundKinds m_kinds;
    int m_count = 0;
    std::vector<Step> m_steps;
    quint64 m_generation = 0;
};

} // namespace ado
