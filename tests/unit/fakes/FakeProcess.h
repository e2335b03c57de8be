#pragma once

#include <QMap>
#include <QStringList>

#include <deque>
#include <optional>

#include "fakes/Recorder.h"
#include "platform/wayland/GnomeShortcut.h"

namespace kotobane::test {

// A process runner that logs each command line and answers from a script
// kept per command line: the answers in turn, the last one repeated; a
// command line without a script gets otherwise, or fails as a program
// that is not installed.
class FakeProcessRunner final : public ProcessRunner {
public:
    explicit FakeProcessRunner(Recorder& log) : m_log(log) { }
    Result Run(const QString& program, const QStringList& arguments) override
    {
        const QString line = (QStringList{program} + arguments).join(u' ');
        m_log.Add(Utf8(line));
        auto it = script.find(line);
        if (it == script.end() || it->empty()) {
            return otherwise.value_or(Result{false, QString(), program + QStringLiteral(" did not start")});
        }
        const Result answer = it->front();
        if (it->size() > 1) {
            it->pop_front();
        }
        return answer;
    }
    QMap<QString, std::deque<Result>> script;
    std::optional<Result> otherwise;

private:
    Recorder& m_log;
};

}  // namespace kotobane::test
