// The number box's decision both forms share: a known number is consulted, any other starts a
// new record, and recording keeps the boxes as they are. The steps are recorded in order.

#include "core/ConsultOrNew.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(ConsultOrNew, StepsByNumberAndRecording)
{
    const struct {
        const char *name;
        bool known;
        bool recording;
        bool consultMode;
        QStringList steps;
    } cases[] = {
        {"known number: its record, details locked", true, false, true, {"details off", "show"}},
        {"known number while recording: details locked only", true, true, true, {"details off"}},
        {"new number: boxes cleared before the details open", false, false, false, {"clear", "details on"}},
        {"new number while recording: details open only", false, true, false, {"details on"}},
    };
    for (const auto &c : cases) {
        QStringList done;
        bool consultMode = !c.consultMode; // set whatever it was before
        ModGlobal::consultOrNew(
            c.known, c.recording, consultMode,
            {[&] { done << QStringLiteral("show"); }, [&] { done << QStringLiteral("clear"); },
             [&](bool on) { done << (on ? QStringLiteral("details on") : QStringLiteral("details off")); }});
        EXPECT_EQ(consultMode, c.consultMode) << c.name;
        EXPECT_EQ(done, c.steps) << c.name << ": " << done.join(QStringLiteral(", ")).toStdString();
    }
}

// The mode is set before any step runs: a form's steps read it.
TEST(ConsultOrNew, ModeIsSetBeforeTheSteps)
{
    for (const bool known : {true, false}) {
        bool consultMode = !known;
        QList<bool> seen;
        const auto look = [&] { seen << consultMode; };
        ModGlobal::consultOrNew(known, false, consultMode, {look, look, [&](bool) { look(); }});
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen, (QList<bool>{known, known}));
    }
}

} // namespace
