#pragma once

#include "platform/ui/Operator.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace testsupport {

// What a scripted operator does with a question it was not told to expect: fails the test.
void failOnUnexpectedQuestion(const QString &question);

// What a test of the program's code runs in: a program folder of its own (removed
// afterwards), which is also the temporary folder that TEMP and TMP name (the central error
// routine's VKERR.LOG goes there), an operator that fails the test on any question it was
// not told to expect, and the program's globals as at start. end() releases the shared connections and checks
// that every expected question was asked.
//
// Use from a fixture: ASSERT_NO_FATAL_FAILURE(m_sandbox.begin()) in SetUp, m_sandbox.end()
// in TearDown (a sandbox never begun ends quietly).
class ProgramSandbox {
public:
    void begin();
    void end();

    // The program folder (IMAESTROS_HOME-like).
    QString home() const { return m_home.path(); }
    // A folder under the program folder, created when missing.
    QString folder(const QString &name) const;
    platform::ScriptedOperator &operatorScript() { return *m_operator; }

private:
    QTemporaryDir m_home;
    std::optional<QByteArray> m_savedTemp, m_savedTmp; // none: unset
    bool m_begun = false;
    std::shared_ptr<platform::ScriptedOperator> m_operator;
    std::unique_ptr<platform::ScopedOperator> m_scope;
};

} // namespace testsupport
