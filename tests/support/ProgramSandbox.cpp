#include "ProgramSandbox.h"

#include "core/Globals.h"
#include "db/DB_Dll.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace testsupport {

void failOnUnexpectedQuestion(const QString &question)
{
    ADD_FAILURE() << "unexpected question: " << question.toStdString();
}

namespace {
std::optional<QByteArray> saved(const char *name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
}

void restore(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
} // namespace

void ProgramSandbox::begin()
{
    ASSERT_TRUE(m_home.isValid());
    platform::setProgramFolder(m_home.path());
    m_savedTemp = saved("TEMP");
    m_savedTmp = saved("TMP");
    qputenv("TEMP", QFile::encodeName(m_home.path()));
    qputenv("TMP", QFile::encodeName(m_home.path()));
    m_begun = true;
    m_operator = std::make_shared<platform::ScriptedOperator>(failOnUnexpectedQuestion);
    m_scope = std::make_unique<platform::ScopedOperator>(m_operator);
    ModGlobal::resetGlobals();
}

void ProgramSandbox::end()
{
    releaseSharedDatabases();
    m_scope.reset();
    if (m_operator) {
        EXPECT_EQ(m_operator->pending(), 0) << "expected questions were not asked";
    }
    m_operator.reset();
    platform::setProgramFolder(QString());
    if (m_begun) {
        restore("TEMP", m_savedTemp);
        restore("TMP", m_savedTmp);
        m_begun = false;
    }
}

QString ProgramSandbox::folder(const QString &name) const
{
    QDir(m_home.path()).mkpath(name);
    return QDir(m_home.path()).filePath(name);
}

} // namespace testsupport
